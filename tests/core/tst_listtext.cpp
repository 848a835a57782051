// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ListText.h"

#include <QTest>
#include <random>
#include <string>
#include <vector>

using core::ListText;
using Kind = ListText::Kind;

namespace {

// The line starts the bytes define: after every CR LF, lone CR and lone LF.
std::vector<ListText::Pos> startsOf(const std::string& bytes)
{
    std::vector<ListText::Pos> starts{0};
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        if (bytes[i] == '\r' || bytes[i] == '\n')
            starts.push_back(static_cast<ListText::Pos>(i + 1));
    }
    return starts;
}

std::vector<ListText::Pos> startsIn(const ListText& text)
{
    std::vector<ListText::Pos> starts;
    for (ListText::Pos line = 0; line < text.lineCount(); ++line)
        starts.push_back(text.lineStart(line));
    return starts;
}

bool insideCrLf(const std::string& bytes, ListText::Pos p)
{
    return p > 0 && p < static_cast<ListText::Pos>(bytes.size()) && bytes[size_t(p) - 1] == '\r' &&
           bytes[size_t(p)] == '\n';
}

QByteArray q(std::string_view s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// One user edit in a short script: a letter is typed, "<" is a Backspace, ">" a Delete,
// "|" an Enter, "[" a paste of "PQ", "!" an input method's commit of "é", "z" an undo,
// "y" a redo, "^" the caret to the start, "$" to the end, "-" one position left, "0" a paste
// of nothing.
void act(ListText& text, char c)
{
    switch (c) {
    case '<':
        if (text.hasSelection())
            text.replaceSelection({}, Kind::Backspace);
        else if (text.caret() > 0) {
            const auto from = text.previousPosition(text.caret());
            text.replace(from, text.caret() - from, {}, Kind::Backspace);
        }
        break;
    case '>':
        if (text.hasSelection())
            text.replaceSelection({}, Kind::Delete);
        else if (text.caret() < text.size()) {
            const auto to = text.nextPosition(text.caret());
            text.replace(text.caret(), to - text.caret(), {}, Kind::Delete);
        }
        break;
    case '|':
        text.replaceSelection("\r\n", Kind::Other);
        break;
    case '[':
        text.replaceSelection("PQ", Kind::Other);
        break;
    case '!':
        text.replaceSelection("\xE9", Kind::Other);
        break;
    case '0':
        text.replaceSelection({}, Kind::Other);
        break;
    case 'z':
        text.undo();
        break;
    case 'y':
        text.redo();
        break;
    case '^':
        text.select(0, 0);
        break;
    case '$':
        text.select(text.size(), text.size());
        break;
    case '-':
        text.select(text.previousPosition(text.caret()), text.previousPosition(text.caret()));
        break;
    default:
        text.replaceSelection(std::string(1, c), Kind::Typing);
    }
}

// The CR LF pairs before two positions picked at random are those the bytes hold, counted on
// from the count before.
template <typename Pick> bool pairsCounted(const ListText& text, Pick& pick)
{
    const std::string& bytes = text.bytes();
    for (int probe = 0; probe < 2; ++probe) {
        const auto at = static_cast<ListText::Pos>(pick(int(bytes.size()) + 1));
        ListText::Pos pairs = 0;
        for (ListText::Pos p = 0; p + 2 <= at; ++p)
            pairs += bytes[size_t(p)] == '\r' && bytes[size_t(p) + 1] == '\n';
        if (text.crLfBefore(at) != pairs)
            return false;
    }
    return true;
}

} // namespace

class TestListText : public QObject {
    Q_OBJECT

private slots:
    // Undo steps as in any text box: which edits merge into one step and what each undo
    // gives back, with the caret after the restored text and nothing selected.
    void undoSteps_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("caret");

        QTest::newRow("typing run is one step")
            << QByteArray() << QByteArray("abcz") << QByteArray() << qsizetype(0);
        QTest::newRow("paste after typing is its own step")
            << QByteArray() << QByteArray("ab[z") << QByteArray("ab") << qsizetype(2);
        QTest::newRow("typing after a paste is its own step")
            << QByteArray() << QByteArray("[abz") << QByteArray("PQ") << qsizetype(2);
        QTest::newRow("input method commit after typing is its own step")
            << QByteArray() << QByteArray("ab!z") << QByteArray("ab") << qsizetype(2);
        QTest::newRow("Enter ends a typing run")
            << QByteArray() << QByteArray("ab|cdz") << QByteArray("ab\r\n") << qsizetype(4);
        QTest::newRow("Backspace run is one step, caret after restored text")
            << QByteArray("Jan") << QByteArray("$<<<z") << QByteArray("Jan") << qsizetype(3);
        QTest::newRow("Backspace over a line break joins the run")
            << QByteArray("a\r\nb") << QByteArray("$<<z") << QByteArray("a\r\nb") << qsizetype(4);
        QTest::newRow("Delete run is one step, caret after restored text")
            << QByteArray("Jan") << QByteArray("^>>>z") << QByteArray("Jan") << qsizetype(3);
        QTest::newRow("Backspace after typing is a step of its own")
            << QByteArray() << QByteArray("abc<z") << QByteArray("abc") << qsizetype(3);
        QTest::newRow("typing elsewhere starts a new step")
            << QByteArray("xy") << QByteArray("$ab^cz") << QByteArray("xyab") << qsizetype(0);
        QTest::newRow("redo puts the caret after the text")
            << QByteArray("xy") << QByteArray("^abzy") << QByteArray("abxy") << qsizetype(2);
        QTest::newRow("a paste of nothing is no step")
            << QByteArray("xy") << QByteArray("$ab0z") << QByteArray("xy") << qsizetype(2);
        QTest::newRow("a new edit drops the redo steps")
            << QByteArray() << QByteArray("ab[zcy") << QByteArray("abc") << qsizetype(3);
    }
    void undoSteps()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, caret);
        ListText text;
        text.setText(start.toStdString());
        for (char c : script)
            act(text, c);
        QCOMPARE(q(text.bytes()), bytes);
        QCOMPARE(text.caret(), caret);
        QVERIFY(!text.hasSelection());
    }

    // A text move is one step: one undo puts the text back where it was, and takes it away
    // from where it went.
    void moveIsOneStep()
    {
        ListText text;
        text.setText("Jan\r\nPiet\r\n");
        text.beginStep();
        text.replace(5, 6, {}, Kind::Other);
        text.replace(0, 0, "Piet\r\n", Kind::Other);
        text.endStep();
        QCOMPARE(q(text.bytes()), QByteArray("Piet\r\nJan\r\n"));
        // Each change is told of while the text is as that change left it.
        QList<QByteArray> told;
        text.undo([&](const ListText::Edit& edit) {
            told << q(text.bytes()) + ' ' + QByteArray::number(edit.position);
        });
        QCOMPARE(told, (QList<QByteArray>{"Jan\r\n 0", "Jan\r\nPiet\r\n 5"}));
        QCOMPARE(q(text.bytes()), QByteArray("Jan\r\nPiet\r\n"));
        QCOMPARE(text.caret(), 11);
        QVERIFY(!text.canUndo());
        text.redo();
        QCOMPARE(q(text.bytes()), QByteArray("Piet\r\nJan\r\n"));
        // Typing after the move starts a step of its own.
        act(text, 'x');
        text.undo();
        QCOMPARE(q(text.bytes()), QByteArray("Piet\r\nJan\r\n"));
    }

    // Whatever an edit makes of the bytes around them, the caret and the anchor never stand
    // between a CR and its LF.
    void caretNeverInsideCrLf_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<qsizetype>("caret");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("expected");

        QTest::newRow("Backspace joins a CR and an LF")
            << QByteArray("a\rX\nb") << qsizetype(3) << QByteArray("<") << QByteArray("a\r\nb")
            << qsizetype(1);
        QTest::newRow("Delete joins a CR and an LF")
            << QByteArray("a\rX\nb") << qsizetype(2) << QByteArray(">") << QByteArray("a\r\nb")
            << qsizetype(1);
        QTest::newRow("undo of typing after the joined break")
            << QByteArray("a\rX\nb") << qsizetype(3) << QByteArray("<Yz") << QByteArray("a\r\nb")
            << qsizetype(1);
    }
    void caretNeverInsideCrLf()
    {
        QFETCH(QByteArray, start);
        QFETCH(qsizetype, caret);
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, expected);
        ListText text;
        text.setText(start.toStdString());
        text.select(caret, caret);
        for (char c : script)
            act(text, c);
        QCOMPARE(q(text.bytes()), bytes);
        QCOMPARE(text.caret(), expected);
        QVERIFY(!insideCrLf(text.bytes(), text.anchor()));
        // Typing there keeps the pair whole.
        act(text, 'Y');
        QVERIFY(q(text.bytes()).contains("\r\n"));
        QCOMPARE(startsIn(text), startsOf(text.bytes()));
    }

    // Character offsets count a CR LF as one, as assistive technology reads the text.
    void characterOffsets_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<qsizetype>("position");
        QTest::addColumn<qsizetype>("offset");

        QTest::newRow("start") << QByteArray("a\r\nb") << qsizetype(0) << qsizetype(0);
        QTest::newRow("before the break") << QByteArray("a\r\nb") << qsizetype(1) << qsizetype(1);
        QTest::newRow("after CR LF") << QByteArray("a\r\nb") << qsizetype(3) << qsizetype(2);
        QTest::newRow("end") << QByteArray("a\r\nb\r\n") << qsizetype(6) << qsizetype(4);
        QTest::newRow("lone CR and LF count one each")
            << QByteArray("a\rb\nc\r\nd") << qsizetype(7) << qsizetype(6);
    }
    void characterOffsets()
    {
        QFETCH(QByteArray, start);
        QFETCH(qsizetype, position);
        QFETCH(qsizetype, offset);
        ListText text;
        text.setText(start.toStdString());
        QCOMPARE(position - text.crLfBefore(position), offset);
        QCOMPARE(text.positionOfCharacter(offset), position);
    }

    // Random edits of every kind against a plain string: after each, the bytes, the lines
    // and the caret rules hold; undo walks back through earlier texts only, down to the
    // first, and redo forward again to the last.
    void randomEditsAgainstReference_data()
    {
        QTest::addColumn<unsigned>("seed");
        for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void randomEditsAgainstReference()
    {
        QFETCH(unsigned, seed);
        std::mt19937 random(seed);
        const auto pick = [&](int n) {
            return static_cast<int>(random() % unsigned(n));
        };
        const std::string alphabet("ab\r\n\xA0 ");
        std::string reference = "Jan\r\nPiet\rKees\n";
        ListText text;
        text.setText(reference);
        std::vector<std::string> history{reference};
        const Kind kinds[] = {Kind::Typing, Kind::Backspace, Kind::Delete, Kind::Other};
        for (int i = 0; i < 3000; ++i) {
            const auto size = static_cast<ListText::Pos>(reference.size());
            const auto position = static_cast<ListText::Pos>(pick(int(size) + 1));
            const auto length = static_cast<ListText::Pos>(pick(int(size - position) + 1) % 4);
            std::string inserted;
            for (int n = pick(4); n > 0; --n)
                inserted += alphabet[size_t(pick(int(alphabet.size())))];
            const auto lines = text.lineCount();
            const std::string removed = reference.substr(size_t(position), size_t(length));
            const ListText::Edit done = text.replace(position, length, inserted, kinds[pick(4)]);
            reference.replace(size_t(position), size_t(length), inserted);
            QCOMPARE(done.position, position);
            QCOMPARE(q(done.removed), q(removed));
            QCOMPARE(q(done.inserted), q(inserted));
            QCOMPARE(done.lineDelta, text.lineCount() - lines);
            history.push_back(reference);
            QCOMPARE(q(text.bytes()), q(reference));
            QCOMPARE(startsIn(text), startsOf(reference));
            // The CR LF pairs before a position, counted on from the last count.
            QVERIFY(pairsCounted(text, pick));
            QVERIFY(!insideCrLf(reference, text.caret()));
            if (pick(50) == 0)
                text.select(pick(int(reference.size()) + 1), pick(int(reference.size()) + 1));
            QVERIFY(!insideCrLf(reference, text.caret()));
            QVERIFY(!insideCrLf(reference, text.anchor()));
        }
        // Every undo gives an earlier text of the history, in order.
        auto at = history.size() - 1;
        std::vector<size_t> visited{at};
        while (text.canUndo()) {
            text.undo();
            QVERIFY(pairsCounted(text, pick));
            QVERIFY(!insideCrLf(text.bytes(), text.caret()));
            QCOMPARE(startsIn(text), startsOf(text.bytes()));
            bool found = false;
            while (at > 0 && !found)
                found = history[--at] == text.bytes();
            QVERIFY(found);
            visited.push_back(at);
        }
        QCOMPARE(q(text.bytes()), q(history.front()));
        // Redo walks the same texts forward.
        for (auto it = visited.rbegin() + 1; it != visited.rend(); ++it) {
            QVERIFY(text.canRedo());
            text.redo();
            QCOMPARE(q(text.bytes()), q(history[*it]));
            QCOMPARE(startsIn(text), startsOf(text.bytes()));
        }
        QVERIFY(!text.canRedo());
    }

    // Replacing the whole text (select all, then Delete or a paste) undoes and redoes whole,
    // lines and all, and leaves the caret after the text it gives.
    void wholeTextReplaced_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("inserted");
        QTest::newRow("deleted") << QByteArray("Jan\r\nPiet\rKees\n") << QByteArray();
        QTest::newRow("pasted over") << QByteArray("Jan\r\nPiet") << QByteArray("a\r\nb\r\n");
    }
    void wholeTextReplaced()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, inserted);
        ListText text;
        text.setText(start.toStdString());
        text.select(0, text.size());
        const ListText::Edit done = text.replaceSelection(inserted.toStdString(), Kind::Other);
        QCOMPARE(q(done.removed), start);
        QCOMPARE(q(done.inserted), inserted);
        QCOMPARE(done.lineDelta, ListText::Pos(startsOf(inserted.toStdString()).size()) -
                                     ListText::Pos(startsOf(start.toStdString()).size()));
        QCOMPARE(q(text.bytes()), inserted);
        QCOMPARE(startsIn(text), startsOf(text.bytes()));
        for (int round = 0; round < 2; ++round) {
            const auto undone = text.undo();
            QCOMPARE(undone.size(), size_t(1));
            QCOMPARE(q(undone.front().removed), inserted);
            QCOMPARE(q(undone.front().inserted), start);
            QCOMPARE(q(text.bytes()), start);
            QCOMPARE(startsIn(text), startsOf(text.bytes()));
            QCOMPARE(text.caret(), text.size());
            QVERIFY(!text.hasSelection());
            text.redo();
            QCOMPARE(q(text.bytes()), inserted);
            QCOMPARE(startsIn(text), startsOf(text.bytes()));
        }
        // Typing goes on in the new text.
        act(text, 'x');
        QCOMPARE(q(text.bytes()), inserted + "x");
        text.undo();
        text.undo();
        QCOMPARE(q(text.bytes()), start);
    }

    // The program's text and its added lines leave nothing to undo.
    void programChangesAreNotUndone()
    {
        ListText text;
        text.setText("a");
        act(text, 'b');
        text.append("\r\nc");
        QVERIFY(!text.canUndo());
        QCOMPARE(q(text.bytes()), QByteArray("ba\r\nc"));
        QCOMPARE(text.lineCount(), 2);
        QCOMPARE(text.caret(), 1);
    }
};

QTEST_MAIN(TestListText)
#include "tst_listtext.moc"
