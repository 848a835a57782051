// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/ImportSettingsDialog.h"

#include "controls/ErrorDisplay.h"
#include "controls/HandlerSlot.h"
#include "controls/LongWork.h"
#include "controls/TextCodec.h"
#include "core/Cp1252.h"
#include "core/Errors.h"
#include "core/Messages.h"
#include "csvimport/PreviewGrid.h"
#include "csvimport/SplitRuler.h"
#include "csvimport/rules/FileRead.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <optional>

namespace {
// The widest ruler the dialog offers, in characters.
constexpr int kMaxRulerChars = 100000;

// Creates a radio button owned by `parent` and sets its object name from the ASCII `name`, so the
// button can be looked up by that name.
QRadioButton* radio(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Keeps the custom separator box at exactly one character, whichever way its text changes
// (typing, pasting, cutting, dropping, deleting, undoing): the last usable character that
// the change put before the cursor, or, when the change added none, the character the box
// held before. Usable is a printable character that Windows-1252 can hold, or a letter
// that folds to one.
class OneCharacter : public QValidator {
public:
    OneCharacter(QChar initial, QObject* parent) : QValidator(parent), kept_(initial) {}

    // Walks back from the character just before the cursor to the start of the text and keeps the
    // first usable one it meets. For example, if the box holds ',' and "ab" is pasted after it,
    // the input is ",ab" with pos 3, so 'b' is chosen. If everything is deleted, the input is ""
    // with pos 0, the loop never runs, and kept_ (',') comes back. The result is always
    // Acceptable, with one character and the cursor after it.
    State validate(QString& input, int& pos) const override
    {
        QChar chosen = kept_;
        // Clamps pos to the input's size, so that `i` always indexes inside `input`.
        for (int i = std::min<int>(pos, static_cast<int>(input.size())) - 1; i >= 0; --i) {
            if (const std::optional<QChar> usable = usableChar(input.at(i))) {
                chosen = *usable;
                break;
            }
        }
        input = QString(chosen);
        pos = 1;
        return Acceptable;
    }

    // The character the box holds from now on.
    void keep(QChar ch) { kept_ = ch; }

private:
    // Rejects surrogate halves and non-printable characters. A character with a Windows-1252 code
    // is kept as it is. Any other character is folded, and a fold that gives '?' counts as no
    // usable character. A typed '?' is unaffected, because it already has a Windows-1252 code and
    // returns before the fold.
    static std::optional<QChar> usableChar(QChar ch)
    {
        if (ch.isSurrogate() || !ch.isPrint())
            return std::nullopt;
        if (core::unicodeToCp1252(ch.unicode()) >= 0)
            return ch;
        const QChar folded = textcodec::foldChar(ch.unicode());
        if (folded == QLatin1Char('?'))
            return std::nullopt;
        return folded;
    }

    // The character restored when an edit adds no usable one. It is seeded from custom_ and
    // updated through keep() by the textEdited handler in build().
    QChar kept_;
};
} // namespace

// The text-file dialog previews `head` at once. `path_` is read again only by measureLongestLine
// and headIsUtf8.
ImportSettingsDialog::ImportSettingsDialog(const QString& path, std::string head, QWidget* parent)
    : QDialog(parent), path_(path), head_(std::move(head))
{
    build();
    refill();
}

ImportSettingsDialog::ImportSettingsDialog(std::unique_ptr<SheetPreviewSource> sheets,
                                           QWidget* parent)
    : QDialog(parent), sheets_(std::move(sheets))
{
    // The widgets are built first so that the sheet-only changes below can disable them and insert
    // a row among them.
    build();
    // A sheet is cut by the workbook itself, in its own characters.
    for (QWidget* notForSheets : std::initializer_list<QWidget*>{
             rbDelimited_, separatorFrame_, rbFixed_, cbCharset_, charsetLabel_})
        notForSheets->setEnabled(false);
    const std::vector<std::string> names = sheets_->sheetNames();
    // With a single sheet no combo box is made, so cbSheet_ stays null and choices() reports sheet
    // 0.
    if (names.size() > 1) {
        cbSheet_ = new QComboBox(this);
        cbSheet_->setObjectName(QStringLiteral("cbWerkblad"));
        for (const std::string& name : names)
            cbSheet_->addItem(QString::fromStdString(name));
        cbSheet_->setAccessibleName(QString::fromUtf8(msg::kSheet));
        auto* sheetLabel = new QLabel(QString::fromUtf8(msg::kSheetLabel), this);
        sheetLabel->setObjectName(QStringLiteral("lWerkblad"));
        sheetLabel->setBuddy(cbSheet_);
        auto* sheetRow = new QHBoxLayout;
        sheetRow->addWidget(sheetLabel);
        sheetRow->addWidget(cbSheet_);
        sheetRow->addStretch();
        // Above the preview it chooses.
        auto* box = static_cast<QVBoxLayout*>(layout());
        // The static_cast relies on build() having installed a QVBoxLayout as the dialog's layout.
        // The sheet row goes at preview_'s index, which puts it directly above the preview.
        box->insertLayout(box->indexOf(preview_), sheetRow);
        // refill reads choices().sheet, so picking another sheet previews that sheet's first rows.
        connect(cbSheet_, &QComboBox::currentIndexChanged, this,
                handlerSlot(this, &ImportSettingsDialog::refill));
    }
    // Called directly rather than through handlerSlot, so a core::Error thrown by firstRows leaves
    // the constructor, as the header promises.
    refill();
}

ImportSettingsDialog::~ImportSettingsDialog() = default;

// Creates every control, lays them out in one vertical column and connects their handlers. Both
// constructors rely on preview_, the layout and the buttons existing once this returns.
void ImportSettingsDialog::build()
{
    setWindowTitle(QString::fromUtf8(msg::kImportSettingsTitle));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    rbDelimited_ = radio(QString::fromUtf8(msg::kDelimited), "rbDelimited", this);
    rbFixed_ = radio(QString::fromUtf8(msg::kFixed), "rbFixed", this);
    modes_ = new QButtonGroup(this);
    modes_->addButton(rbDelimited_);
    modes_->addButton(rbFixed_);
    rbDelimited_->setChecked(true);

    separatorFrame_ = new QFrame(this);
    separatorFrame_->setObjectName(QStringLiteral("separatorFrame"));
    separatorFrame_->setFrameShape(QFrame::StyledPanel);
    separators_ = new QButtonGroup(this);
    auto* grid = new QGridLayout(separatorFrame_);
    struct Choice {
        const char* caption;
        const char* name;
        char separator;
        int column;
        int row;
    };
    // The four fixed separators fill columns 0 and 1 of a 2×2 grid. Column 2 holds Automatic and
    // the custom row.
    const Choice choices[] = {{msg::kSemicolon, "rbSemicolon", ';', 0, 0},
                              {msg::kMinus, "rbMinus", '-', 0, 1},
                              {msg::kComma, "rbComma", ',', 1, 0},
                              {msg::kUnderscore, "rbUnderscore", '_', 1, 1}};
    for (const Choice& choice : choices) {
        QRadioButton* button = radio(QString::fromUtf8(choice.caption), choice.name, this);
        // The separator byte is stored as an int property, which separatorChosen reads back.
        // Automatic and Custom carry no such property, so for them the QVariant is invalid.
        button->setProperty("separator", QVariant::fromValue(static_cast<int>(choice.separator)));
        separators_->addButton(button);
        grid->addWidget(button, choice.row, choice.column);
    }
    rbAutomatic_ = radio(QString::fromUtf8(msg::kAutomatic), "rbAutomatic", this);
    rbCustom_ = radio(QString::fromUtf8(msg::kCustom), "rbCustom", this);
    separators_->addButton(rbAutomatic_);
    separators_->addButton(rbCustom_);
    rbAutomatic_->setChecked(true);
    // The initial "," matches the default of custom_ and separator_.
    edCustom_ = new QLineEdit(QStringLiteral(","), this);
    edCustom_->setObjectName(QStringLiteral("edCustom"));
    edCustom_->setFixedWidth(28);
    edCustom_->setAlignment(Qt::AlignCenter);
    edCustom_->setContextMenuPolicy(Qt::NoContextMenu);
    // Enabled only while Custom is checked (see separatorChosen), so the handler below only runs
    // in that state.
    edCustom_->setEnabled(false);
    // Seeded with custom_ and parented to the line edit, so the validator is deleted together with
    // it.
    auto* oneCharacter = new OneCharacter(QLatin1Char(custom_), edCustom_);
    edCustom_->setValidator(oneCharacter);
    // Every edit ends with one character in the box, and that character is the separator.
    connect(edCustom_, &QLineEdit::textEdited, this, [this, oneCharacter](const QString& text) {
        // After validation the text is a single character. The empty check only guards text.at(0)
        // and front().
        if (text.isEmpty())
            return;
        oneCharacter->keep(text.at(0));
        // Takes the first byte of the character's encoding as the separator.
        custom_ = textcodec::encode(text).front();
        separator_ = custom_;
        // Called through handlerSlot like the other handlers, so an error from refill is shown and
        // does not escape the lambda.
        handlerSlot(this, &ImportSettingsDialog::refill)();
    });
    grid->addWidget(rbAutomatic_, 0, 2);
    auto* customRow = new QHBoxLayout;
    customRow->addWidget(rbCustom_);
    customRow->addWidget(edCustom_);
    customRow->addStretch();
    grid->addLayout(customRow, 1, 2);

    preview_ = new PreviewGrid(this);
    preview_->setObjectName(QStringLiteral("preview"));

    cbFirstRowHeaders_ = new QCheckBox(QString::fromUtf8(msg::kTitlesOnTop), this);
    cbFirstRowHeaders_->setObjectName(QStringLiteral("cbFirstRowHeaders"));

    // The character set: "Automatisch" takes UTF-8 only when the file's bytes say so.
    cbCharset_ = new QComboBox(this);
    cbCharset_->setObjectName(QStringLiteral("cbTekenset"));
    cbCharset_->addItem(QString::fromUtf8(msg::kCharsetAutomatic),
                        static_cast<int>(csv::Charset::Automatic));
    cbCharset_->addItem(QString::fromUtf8(msg::kCharsetWindows1252),
                        static_cast<int>(csv::Charset::Windows1252));
    cbCharset_->addItem(QString::fromUtf8(msg::kCharsetUtf8), static_cast<int>(csv::Charset::Utf8));
    charsetLabel_ = new QLabel(QString::fromUtf8(msg::kCharsetLabel), this);
    charsetLabel_->setObjectName(QStringLiteral("lTekenset"));
    charsetLabel_->setBuddy(cbCharset_);
    auto* charsetRow = new QHBoxLayout;
    charsetRow->addWidget(charsetLabel_);
    charsetRow->addWidget(cbCharset_);
    charsetRow->addStretch();

    auto* ok = new QPushButton(QString::fromUtf8(msg::kOk), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8(msg::kCancel), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // With OK as the default button and Cancel not auto-default, Enter triggers OK whichever
    // button has focus.
    cancel->setAutoDefault(false);
    // This connects to the overridden accept(), so OK goes through the busy check and the OK
    // action.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rbDelimited_);
    layout->addWidget(separatorFrame_);
    layout->addWidget(rbFixed_);
    layout->addWidget(preview_);
    layout->addWidget(cbFirstRowHeaders_);
    layout->addLayout(charsetRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // A fixed size: the layout's own.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Names for assistive technology: each control's caption or label.
    separatorFrame_->setAccessibleName(QString::fromUtf8(msg::kDelimited));
    edCustom_->setAccessibleName(QString::fromUtf8(msg::kCustomSeparator));
    preview_->setAccessibleName(QString::fromUtf8(msg::kPreview));
    preview_->ruler()->setAccessibleName(QString::fromUtf8(msg::kRuler));
    cbCharset_->setAccessibleName(QString::fromUtf8(msg::kCharset));

    // The dialog's own handlers show their errors too, without leaving the dialog.
    connect(modes_, &QButtonGroup::buttonClicked, this,
            handlerSlot(this, &ImportSettingsDialog::modeChosen));
    connect(separators_, &QButtonGroup::buttonClicked, this,
            handlerSlot(this, &ImportSettingsDialog::separatorChosen));
    connect(preview_->ruler(), &SplitRuler::splitsChanged, this,
            handlerSlot(this, &ImportSettingsDialog::refill));
    connect(cbCharset_, &QComboBox::currentIndexChanged, this,
            handlerSlot(this, &ImportSettingsDialog::charsetChosen));
}

// Centres the dialog on its screen's available area. This happens after the base show event, when
// width() and height() hold the laid-out size.
void ImportSettingsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

// Takes a fresh snapshot from the widgets on each call. separator_ is reported even when Automatic
// is checked, and the `automatic` flag tells the two apart.
csv::ImportChoices ImportSettingsDialog::choices() const
{
    csv::ImportChoices c;
    c.fixedWidth = rbFixed_->isChecked();
    c.automatic = rbAutomatic_->isChecked();
    c.separator = separator_;
    c.splits = preview_->ruler()->splits();
    c.titlesOnTop = cbFirstRowHeaders_->isChecked();
    c.charset = static_cast<csv::Charset>(cbCharset_->currentData().toInt());
    c.sheet = cbSheet_ ? cbSheet_->currentIndex() : 0;
    return c;
}

// okAction_ runs before QDialog::accept, so the dialog is still open while the action works. The
// dialog then closes whether or not an action is set.
void ImportSettingsDialog::accept()
{
    // A second "OK" while a load (or other long work) runs is refused.
    if (LongWork::isBusy())
        return;
    if (okAction_)
        okAction_(choices());
    QDialog::accept();
}

void ImportSettingsDialog::modeChosen(QAbstractButton* button)
{
    // Only a switch to Fixed needs the line length. If reading fails, measureLongestLine has
    // already put the dialog back in separator mode.
    if (button == rbFixed_ && !measureLongestLine())
        return;
    applyMode();
}

// The result is cached per character set. The first switch to Fixed reads the file; a later switch
// to Fixed, or a charset change that keeps the same UTF-8 decision, reuses longestLine_. Flipping
// between UTF-8 and Windows-1252 reads the file again.
bool ImportSettingsDialog::measureLongestLine()
{
    const bool utf8 = headIsUtf8();
    if (longestLine_ >= 0 && longestLineUtf8_ == utf8)
        return true;
    // The ruler is as wide as the file's longest line, in the characters the preview shows;
    // when the file cannot be read the dialog goes back to separator mode and the failure is
    // shown once this event is done.
    try {
        // The length is capped at kMaxRulerChars, so a 250000-character line gives a
        // 100000-character ruler.
        longestLine_ = static_cast<int>(std::min<size_t>(
            csv::longestFixedLine(QFile::encodeName(path_).toStdString(), utf8), kMaxRulerChars));
        longestLineUtf8_ = utf8;
        return true;
    } catch (const core::Error& error) {
        // setChecked does not emit buttonClicked, so applyMode is called here to re-enable the
        // separator controls and refill the preview.
        rbDelimited_->setChecked(true);
        applyMode();
        const std::string message = error.what();
        // The message is copied into the lambda and shown on the next event-loop pass. Because
        // `this` is the context, the display is dropped if the dialog is destroyed before then.
        QTimer::singleShot(0, this, [message] { errordisplay::show(core::Error(message)); });
        return false;
    }
}

void ImportSettingsDialog::charsetChosen()
{
    // In fixed mode the ruler length depends on how the file is decoded, so it is measured again
    // first. On failure, applyMode has already refilled the preview in separator mode.
    if (rbFixed_->isChecked() && !measureLongestLine())
        return;
    refill();
}

bool ImportSettingsDialog::headIsUtf8() const
{
    // Only a head that is not the whole file may end inside a character and still be UTF-8.
    const bool cutShort = QFileInfo(path_).size() > static_cast<qint64>(head_.size());
    // The decision follows choices().charset, so the combo box's current selection decides each
    // time this is asked.
    return csv::isUtf8(head_, choices().charset, cutShort);
}

const std::string& ImportSettingsDialog::shownHead()
{
    // A head not taken as UTF-8 is previewed as raw bytes.
    if (!headIsUtf8())
        return head_;
    // The conversion depends only on head_, so it is done once and reused, even across charset
    // changes.
    if (!headConverted_) {
        // A head cut inside a character ends in '?', beyond the last line shown.
        csv::Utf8ToCp1252 converter;
        converter.feed(head_, convertedHead_);
        converter.finish(convertedHead_);
        headConverted_ = true;
    }
    return convertedHead_;
}

// Fixed mode disables the separator frame and enables the ruler, and separator mode does the
// reverse. The ruler's enabled state also decides whether RulerAccessible accepts edits.
void ImportSettingsDialog::applyMode()
{
    const bool fixed = rbFixed_->isChecked();
    separatorFrame_->setEnabled(!fixed);
    preview_->ruler()->setEnabled(fixed);
    refill();
}

void ImportSettingsDialog::separatorChosen(QAbstractButton* button)
{
    // The custom box is editable only while Custom is the chosen separator.
    edCustom_->setEnabled(button == rbCustom_);
    const QVariant sep = button->property("separator");
    // A fixed separator button sets its own byte, and Custom restores the last custom byte.
    // Automatic leaves separator_ as it was.
    if (sep.isValid())
        separator_ = static_cast<char>(sep.toInt());
    else if (button == rbCustom_)
        separator_ = custom_;
    refill();
}

void ImportSettingsDialog::refill()
{
    const csv::ImportChoices c = choices();
    // A workbook is always previewed as separated rows from the chosen sheet, whatever the mode
    // buttons say.
    if (sheets_) {
        preview_->showSeparated(sheets_->firstRows(c.sheet, kPreviewLines));
        return;
    }
    if (c.fixedWidth) {
        // modeChosen enters fixed mode only after measureLongestLine has set longestLine_. For
        // example, a longest line of 40 characters gives a ruler of 42.
        const int chars = longestLine_ + 2;
        preview_->showFixed(csv::buildPreview(shownHead(), c, kPreviewLines), chars);
    } else {
        preview_->showSeparated(csv::buildPreview(shownHead(), c, kPreviewLines));
    }
}
