// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Byte strings in tests: cell texts and list bytes as QByteArray for readable comparisons,
// and files read or written whole.
#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <string_view>

inline QByteArray bytes(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A table's cells row by row from `fromRow` on, for readable comparisons (a core::CellTable,
// or anything else with rowCount(), colCount() and cell(column, row)).
template <typename Table> QList<QByteArrayList> rowsOf(const Table& table, int fromRow = 0)
{
    QList<QByteArrayList> rows;
    for (int r = fromRow; r < table.rowCount(); ++r) {
        QByteArrayList row;
        for (int c = 0; c < table.colCount(); ++c)
            row << bytes(table.cell(c, r));
        rows << row;
    }
    return rows;
}

inline std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// The whole file, or a text no file of a test holds when it cannot be read.
inline QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot read>";
    return file.readAll();
}

inline void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Writes the file `name` in `dir`; returns its path.
inline QString putIn(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    put(path, bytes);
    return path;
}
