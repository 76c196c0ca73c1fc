#pragma once
// The calls the document window makes on its waveform view, in one place. The view's widget is
// built alongside this window; until its full interface is present, each call falls back to
// what the core's view model does without a widget, so the window works either way.
// WIRING POINT (view): once WaveView carries InitialUpdate, DocumentUpdated, StartPlayCursorTimer,
// SetPlayPositionProvider and its two signals, every fallback below is unused and can go.

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>

#include <QObject>
#include <QPoint>

#include "core/doc/CKavixDoc.h"
#include "gui/view/WaveView.h"

namespace viewbridge {

template<class View> int InitialUpdate(View& view, faceton::CKavixDoc& document)
{
    if constexpr (requires { view.InitialUpdate(); })
        return view.InitialUpdate();
    else
        return document.View().OnInitialUpdate();
}

template<class View> void DocumentUpdated(View& view)
{
    if constexpr (requires { view.DocumentUpdated(); })
        view.DocumentUpdated();
    else
        view.update();
}

template<class View> void StartPlayCursorTimer(View& view)
{
    if constexpr (requires { view.StartPlayCursorTimer(); })
        view.StartPlayCursorTimer();
}

template<class View> void SetPlayPositionProvider(View& view, std::function<std::optional<uint32_t>()> provider)
{
    if constexpr (requires { view.SetPlayPositionProvider(provider); })
        view.SetPlayPositionProvider(std::move(provider));
}

template<class View, class OnMenu, class OnSelection>
void Connect(View& view, QObject* receiver, OnMenu onMenu, OnSelection onSelection)
{
    if constexpr (requires { &View::contextMenuRequested; }) {
        QObject::connect(&view, &View::contextMenuRequested, receiver, onMenu);
    } else {
        view.setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(&view, &QWidget::customContextMenuRequested, receiver,
            [&view, onMenu](const QPoint& local) { onMenu(view.mapToGlobal(local)); });
    }
    if constexpr (requires { &View::selectionChanged; })
        QObject::connect(&view, &View::selectionChanged, receiver, onSelection);
}

// The parameter type of a one-argument member function.
template<class C, class A> A ArgumentOf(void (C::*)(A));

// The view's own play and stop (a click while playing, "Von hier abspielen", a double click) go
// through the transport.
template<class View, class State, class Stop, class Play>
void SetTransport(View& view, State state, Stop stop, Play play)
{
    if constexpr (requires { &View::SetTransport; }) {
        std::decay_t<decltype(ArgumentOf(&View::SetTransport))> transport;
        transport.state = state;
        transport.stop = stop;
        transport.play = play;
        view.SetTransport(std::move(transport));
    }
}

} // namespace viewbridge
