// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include "app/Accessibility.h"
#include "controls/ErrorDisplay.h"
#include "controls/SystemColors.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QString::fromLatin1(kTitle));
    // Lets the desktop match the window to its menu entry and icon.
    setDesktopFileName(QStringLiteral("nl.pluvana.Pluvana"));
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // The classic desktop colours, whatever theme the desktop has, for enabled controls in
    // active and inactive windows. Disabled controls keep the style's greyed texts on the
    // face colour, so that they look disabled.
    QPalette pal = style()->standardPalette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Window, syscolors::btnFace());
        pal.setColor(group, QPalette::Button, syscolors::btnFace());
        pal.setColor(group, QPalette::Base, syscolors::window());
        pal.setColor(group, QPalette::Text, syscolors::windowText());
        pal.setColor(group, QPalette::WindowText, syscolors::windowText());
        pal.setColor(group, QPalette::ButtonText, syscolors::windowText());
        pal.setColor(group, QPalette::Highlight, QColor(0, 120, 215));
        pal.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
    }
    pal.setColor(QPalette::Disabled, QPalette::Window, syscolors::btnFace());
    pal.setColor(QPalette::Disabled, QPalette::Button, syscolors::btnFace());
    pal.setColor(QPalette::Disabled, QPalette::Base, syscolors::btnFace());
    setPalette(pal);

    loadTranslations();
    installAccessibility();
}

void Application::loadTranslations()
{
    // Qt's own dialogs and buttons speak Dutch, whatever the machine's locale.
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    QLocale::setDefault(dutch);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : {"qtbase", "qt"}) {
        auto* translator = new QTranslator(this);
        if (translator->load(dutch, QString::fromLatin1(name), QStringLiteral("_"), folder))
            installTranslator(translator);
        else
            delete translator;
    }
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // The last net: every handler shows its own errors (handlerSlot), so an exception that
    // arrives here escaped code that has no handler boundary. It is logged and shown.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        qCritical("Error outside a handler, event %d to %s: %s", int(event->type()),
                  receiver ? receiver->metaObject()->className() : "-", error.what());
        errordisplay::show(error);
    }
    return false;
}
