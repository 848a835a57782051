// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads what the next modal file dialog shows, then cancels it: made before the call that opens
// the dialog, read after that call has returned.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QStringList>
#include <QTimer>

class FileDialogSpy {
public:
    FileDialogSpy()
    {
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll_.stop();
            seen = true;
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            selected = dialog->selectedNameFilter();
            auto* box = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; box && i < box->count(); ++i)
                types << box->itemText(i);
            dialog->reject();
        });
        poll_.start(10);
    }

    bool seen = false;
    QString title;
    QStringList filters; // the name filters
    QString selected;    // the name filter chosen as the dialog opens
    QStringList types;   // the file types its box offers, as shown

private:
    QTimer poll_;
};
