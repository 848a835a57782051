// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drags of files onto a widget, as a file manager and the window system bring them.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace dropfixture {

// Delivers a drag as the window system does: it enters the widget under the pointer (and
// goes up to the first one that takes it), moves, and is dropped there.
inline bool dragAndDrop(QWidget* under, const QMimeData* data)
{
    const QPoint pos = under->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &drop);
    return drop.isAccepted();
}

// What a file manager puts on a drag of files: their addresses, and the same as text.
inline std::unique_ptr<QMimeData> filesDrag(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QStringList lines;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
        lines << urls.back().toString();
    }
    data->setUrls(urls);
    data->setText(lines.join(QLatin1Char('\n')));
    return data;
}

} // namespace dropfixture
