// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's controls as a test reaches them: by their object names, never through
// the window's members. A control that is missing, or of another kind, ends the test program
// with its name.
#include "controls/BevelPanel.h"
#include "controls/ListEdit.h"
#include "controls/PictureButton.h"
#include "controls/SaveFileDialog.h"
#include "controls/SplitterBar.h"
#include "controls/StringGrid.h"
#include "csvimport/GridImportDialog.h"
#include "ui/TfMain.h"

#include <QLabel>
#include <QtGlobal>

namespace form {

// Finds a descendant of `window` of type T by object name and never returns null, since qFatal
// does not return. findChild searches recursively, so controls inside panels are found. If several
// children share a name and type, it returns one of them.
template <typename T> T* control(const QObject* window, const char* name)
{
    // The accessors below default to fMain, which a test may leave null before it makes a window
    // or after it deletes one. That case gets its own message instead of a failed search.
    if (!window)
        qFatal("no window to find the control %s in", name);
    // The match is made by qobject_cast, so a child with the right name but of another class
    // counts as not found.
    T* found = window->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("the window has no control %s of the expected kind", name);
    return found;
}

// clang-format off
inline BevelPanel* pOnder(const QObject* w = fMain) { return control<BevelPanel>(w, "pOnder"); }
// Each accessor reads fMain at the moment of the call, so it follows the window a test has made
// most recently. Tests that build their own TfMain pass it explicitly.
inline StringGrid* Grid(const QObject* w = fMain) { return control<StringGrid>(w, "Grid"); }
inline SplitterBar* Splitter(const QObject* w = fMain) { return control<SplitterBar>(w, "Splitter"); }
inline ListEdit* Memo(const QObject* w = fMain) { return control<ListEdit>(w, "Memo"); }
inline BevelPanel* AdvPanel1(const QObject* w = fMain) { return control<BevelPanel>(w, "AdvPanel1"); }
inline PictureButton* tbBewaar(const QObject* w = fMain) { return control<PictureButton>(w, "tbBewaar"); }
inline PictureButton* tbNaarmemo(const QObject* w = fMain) { return control<PictureButton>(w, "tbNaarmemo"); }
inline QLabel* lCSV(const QObject* w = fMain) { return control<QLabel>(w, "lCSV"); }
inline QLabel* lZBR(const QObject* w = fMain) { return control<QLabel>(w, "lZBR"); }
inline GridImportDialog* ImportDialog(const QObject* w = fMain) { return control<GridImportDialog>(w, "ImportDialog"); }
inline ListEdit* mToelichting(const QObject* w = fMain) { return control<ListEdit>(w, "mToelichting"); }
inline SaveFileDialog* SaveDialog(const QObject* w = fMain) { return control<SaveFileDialog>(w, "SaveDialog"); }
inline PictureButton* tbImporteer(const QObject* w = fMain) { return control<PictureButton>(w, "tbImporteer"); }
inline PictureButton* tbStop(const QObject* w = fMain) { return control<PictureButton>(w, "tbStop"); }
// clang-format on

} // namespace form
