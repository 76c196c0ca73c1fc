// faceton: the program's window.

#include <string>
#include <vector>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "gui/app/Application.h"

int main(int argc, char* argv[])
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName("Faceton");
    // Standard buttons and dialogs read "Ja", "Nein", "Abbrechen" like the rest of the program.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::German), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    const QStringList arguments = QApplication::arguments();
    CKavixApp app;
    app.Start(arguments.size() > 1 ? arguments.at(1).toStdString() : std::string());
    std::vector<std::string> argumentList;
    for (const QString& argument : arguments)
        argumentList.push_back(argument.toStdString());
    app.OfferTip(argumentList);
    return QApplication::exec();
}
