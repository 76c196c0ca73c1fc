#pragma once
// What the sound card is doing: commands enable themselves from it, and a filter run refuses to
// start while a file plays or is paused.

namespace faceton {

enum class TransportState { Stopped, Playing, PlayPaused, Recording, RecordPaused, RecordPlaying };

// Playing or paused play of a file or preview (recording states excluded).
inline bool IsPlayingOrPaused(TransportState state)
{
    return state == TransportState::Playing || state == TransportState::PlayPaused;
}

} // namespace faceton
