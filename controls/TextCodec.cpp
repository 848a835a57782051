// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/TextCodec.h"

#include "core/Cp1252.h"
#include "core/Fold.h"

namespace textcodec {

namespace {

bool representable(char32_t codePoint)
{
    // A code point counts as representable when the Windows-1252 table gives it a byte; a negative
    // result means it has none.
    return core::unicodeToCp1252(codePoint) >= 0;
}

} // namespace

QChar foldChar(char32_t codePoint)
{
    // The folded byte is turned back into Unicode, so the result is a character that encode()
    // turns into that same byte again.
    return QChar(static_cast<char16_t>(core::cp1252ToUnicode(core::foldToCp1252(codePoint))));
}

QString fold(QStringView text)
{
    // Composing first turns a letter followed by a combining accent into one precomposed
    // character, which may then be representable as it stands.
    const QString composed = text.toString().normalized(QString::NormalizationForm_C);
    QString folded;
    folded.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        char32_t code = composed[i].unicode();
        // A surrogate pair is read as one code point; a lone surrogate is handled as its own code
        // unit.
        if (composed[i].isHighSurrogate() && i + 1 < composed.size() &&
            composed[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(composed[i], composed[i + 1]);
            ++i;
        }
        if (representable(code) || code == QChar::LineSeparator ||
            code == QChar::ParagraphSeparator)
            folded.append(composed[i]);
        else
            folded.append(foldChar(code));
    }
    return folded;
}

QString decode(std::string_view bytes)
{
    // Each byte becomes exactly one UTF-16 unit, so the text is as long as the byte string.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = QChar(
            static_cast<char16_t>(core::cp1252ToUnicode(static_cast<unsigned char>(bytes[i]))));
    return text;
}

std::string encode(QStringView text)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // A character with no byte of its own is folded first, and the folded character is encoded
        // instead.
        const int byte = core::unicodeToCp1252(code);
        bytes.push_back(
            static_cast<char>(byte >= 0 ? byte : core::unicodeToCp1252(foldChar(code).unicode())));
    }
    return bytes;
}

} // namespace textcodec
