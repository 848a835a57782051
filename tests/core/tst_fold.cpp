// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Cp1252.h"
#include "core/Fold.h"

#include <QChar>
#include <QString>
#include <QTest>

namespace {

// Letters whose stroke or missing dot is part of the letter, so that Unicode gives them no
// decomposition, with their plain forms.
char32_t strokeBase(char32_t cp)
{
    // Any code point not listed gives 0, which `reference` reads as having no plain form here.
    switch (cp) {
    case 0x0110:
        return U'D';
    case 0x0111:
        return U'd';
    case 0x0126:
        return U'H';
    case 0x0127:
        return U'h';
    case 0x0131:
        return U'i';
    case 0x0141:
        return U'L';
    case 0x0142:
        return U'l';
    case 0x0166:
        return U'T';
    case 0x0167:
        return U't';
    case 0x0180:
        return U'b';
    case 0x0197:
        return U'I';
    case 0x01B5:
        return U'Z';
    case 0x01B6:
        return U'z';
    case 0x01E4:
        return U'G';
    case 0x01E5:
        return U'g';
    case 0x0237:
        return U'j';
    case 0x0243:
        return U'B';
    case 0x0268:
        return U'i';
    default:
        return 0;
    }
}

// The fold worked out from Qt's Unicode data: a letter follows its canonical decomposition
// down to the first form Windows-1252 holds.
unsigned char reference(char32_t cp)
{
    // A negative result from `unicodeToCp1252` means the code page has no byte for the code point;
    // anything it does hold is its own byte, as the euro sign gives 0x80.
    if (core::unicodeToCp1252(cp) >= 0)
        return static_cast<unsigned char>(core::unicodeToCp1252(cp));
    // Anything that is not a letter and has no byte of its own folds to '?', so a digit from
    // another script or a lone combining mark never reaches the decomposition.
    if (!QChar::isLetter(cp))
        return '?';
    if (const char32_t base = strokeBase(cp))
        return static_cast<unsigned char>(base);
    // Only the first part of each decomposition is followed, so marks are dropped one layer at a
    // time. For U+1EC3 the first step gives U+00EA, which the code page holds, so the circumflex
    // is kept and the hook is dropped.
    char32_t current = cp;
    for (int depth = 0; depth < 4; ++depth) {
        // Compatibility decompositions are not followed, and such letters end at '?'.
        if (QChar::decompositionTag(current) != QChar::Canonical)
            break;
        const QList<uint> parts = QChar::decomposition(current).toUcs4();
        if (parts.isEmpty())
            break;
        current = parts.front();
        // The part must be a letter as well as a byte, so a decomposition whose first part is not
        // a letter goes on to the next step or ends at '?'.
        if (core::unicodeToCp1252(current) >= 0 && QChar::isLetter(current))
            return static_cast<unsigned char>(core::unicodeToCp1252(current));
        if (const char32_t base = strokeBase(current))
            return static_cast<unsigned char>(base);
    }
    // Reached when there is no canonical decomposition, or after four steps without a byte or
    // plain form.
    return '?';
}

} // namespace

class TestFold : public QObject {
    Q_OBJECT

private slots:
    void examples_data()
    {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<int>("byte");
        QTest::newRow("plain letter") << 0x61u << 0x61;
        QTest::newRow("e diaeresis is its own byte") << 0xEBu << 0xEB;
        QTest::newRow("euro sign is its own byte") << 0x20ACu << 0x80;
        QTest::newRow("right quote is its own byte") << 0x2019u << 0x92;
        QTest::newRow("L with stroke") << 0x141u << int('L');
        QTest::newRow("s with cedilla") << 0x15Fu << int('s');
        QTest::newRow("o double acute") << 0x151u << int('o');
        // The first step already gives a ring letter that the code page holds, so only the acute
        // is lost.
        QTest::newRow("a ring acute keeps the ring") << 0x1FBu << 0xE5;
        QTest::newRow("Vietnamese e circumflex hook") << 0x1EC3u << 0xEA;
        // A letter with neither a decomposition nor a byte of its own falls through to '?'.
        QTest::newRow("Greek omega") << 0x3A9u << int('?');
        QTest::newRow("Cyrillic short i") << 0x439u << int('?');
        QTest::newRow("digit from another script") << 0x663u << int('?');
        QTest::newRow("emoji") << 0x1F600u << int('?');
        QTest::newRow("combining mark alone") << 0x301u << int('?');
    }

    void examples()
    {
        QFETCH(uint, codePoint);
        QFETCH(int, byte);
        // The byte is widened to int to match the column's type.
        QCOMPARE(int(core::foldToCp1252(codePoint)), byte);
    }

    // The built-in tables agree with the Unicode data for every code point.
    void everyCodePointAsUnicodeSays()
    {
        int wrong = 0;
        for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
            // Surrogates are not characters, so they are left out of the comparison.
            if (cp >= 0xD800 && cp <= 0xDFFF)
                continue;
            // `++wrong` runs only on a mismatch, so every mismatch is counted but only the first
            // ten are printed.
            if (core::foldToCp1252(cp) != reference(cp) && ++wrong <= 10)
                qWarning("U+%04X folds to 0x%02X, Unicode says 0x%02X", unsigned(cp),
                         core::foldToCp1252(cp), reference(cp));
        }
        QCOMPARE(wrong, 0);
    }

    // Composition is exactly what normal form C does with a character and one mark.
    void compositionAsNormalFormC()
    {
        int wrong = 0;
        int composed = 0;
        for (char32_t base = 0x20; base < 0x2000; ++base) {
            if (base >= 0xD800 && base <= 0xDFFF)
                continue;
            for (char32_t mark = 0x300; mark <= 0x36F; ++mark) {
                const char32_t pair[] = {base, mark};
                const QList<uint> nfc =
                    QString::fromUcs4(pair, 2).normalized(QString::NormalizationForm_C).toUcs4();
                // A pair that normal form C leaves as two code points must make `composeCanonical`
                // return 0.
                const char32_t expected = nfc.size() == 1 ? nfc.front() : 0;
                composed += expected != 0;
                if (core::composeCanonical(base, mark) != expected && ++wrong <= 10)
                    qWarning("U+%04X U+%04X composes to U+%04X, normal form C gives U+%04X",
                             unsigned(base), unsigned(mark),
                             unsigned(core::composeCanonical(base, mark)), unsigned(expected));
            }
        }
        QCOMPARE(wrong, 0);
        // Guards against a loop that passes only because nothing was ever composed.
        QVERIFY(composed > 500);
        QCOMPARE(uint(core::composeCanonical(U'e', 0x308)), 0xEBu);
        QCOMPARE(uint(core::composeCanonical(U'x', 0x308)), 0x1E8Du);
        // A digit with a diaeresis has no composed form, so the result is 0.
        QCOMPARE(uint(core::composeCanonical(U'1', 0x308)), 0u);
    }
};

// Only Unicode tables are used, so no application object is made.
QTEST_APPLESS_MAIN(TestFold)
#include "tst_fold.moc"
