/*
 * Shows a file's contents as text, a picture or hex, from bytes that a reader function passed by
 * the caller supplies. ShowFile reads the start of the file, judges by content which kind suits
 * it, and stores the bytes, the decoded image and that kind; ShowMessage resets the same state to
 * a plain message. Both end in Present, which weighs the stored kind against the hex toggle and
 * fills the matching page of the stack, so the state must be complete before it runs. Toggling and
 * resizing redraw from what is stored and never read the file again.
 */
#include "gui/file_preview_pane.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/file_list_widget.h"

namespace vesker::gui {

namespace {

// Pictures are decoded at most this large; the pane shows them smaller anyway.
constexpr int kPictureSide = 2048;
// Given to QImageReader, which refuses a picture whose decoded image would need more memory and
// returns a null image instead.
constexpr int kPictureMegabytes = 64;
// A small picture is drawn at most this many times its size.
constexpr qreal kMostEnlarged = 4.0;

// Wraps the bytes without copying them: the vector must outlive the result and must not be resized
// or reassigned while it is in use. A size beyond the vector is cut to what it holds.
QByteArray View(const std::vector<uint8_t>& bytes, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(std::min(size, bytes.size())));
}

QPlainTextEdit* ReadOnlyText(QWidget* parent, bool fixed)
{
    auto* t = new QPlainTextEdit(parent);
    t->setReadOnly(true);
    t->setTabChangesFocus(true);
    t->setFrameShape(QFrame::NoFrame);
    // Must follow setReadOnly, which sets the interaction flags itself and would leave out
    // selecting by keyboard.
    t->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (fixed) {
        t->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // A wrapped line would break the alignment of the hex columns; a line too wide scrolls
        // sideways instead.
        t->setLineWrapMode(QPlainTextEdit::NoWrap);
    } else {
        t->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    }
    return t;
}

} // namespace

FilePreviewPane::FilePreviewPane(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("preview"));
    setAccessibleName(QStringLiteral("Preview"));
    setFrameShape(QFrame::StyledPanel);
    setMinimumWidth(170);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("previewTitle"));
    title_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    title_->setTextFormat(Qt::PlainText);
    hexToggle_ = new QToolButton(this);
    hexToggle_->setObjectName(QStringLiteral("previewHex"));
    hexToggle_->setText(QStringLiteral("He&x"));
    hexToggle_->setToolTip(QStringLiteral("Show the file's first sectors as hex"));
    hexToggle_->setCheckable(true);
    hexToggle_->setAutoRaise(true);
    // Only the presentation changes: Present works from the bytes already held.
    connect(hexToggle_, &QToolButton::toggled, this, [this] { Present(); });
    notes_ = new QLabel(this);
    notes_->setObjectName(QStringLiteral("previewNotes"));
    notes_->setWordWrap(true);
    notes_->setTextFormat(Qt::PlainText);
    QPalette quiet = notes_->palette();
    quiet.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    notes_->setPalette(quiet);

    stack_ = new QStackedWidget(this);
    message_ = new QLabel(stack_);
    message_->setObjectName(QStringLiteral("previewMessage"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setTextFormat(Qt::PlainText);
    message_->setMargin(8);
    text_ = ReadOnlyText(stack_, false);
    text_->setObjectName(QStringLiteral("previewText"));
    picture_ = new QLabel(stack_);
    picture_->setObjectName(QStringLiteral("previewPicture"));
    picture_->setAlignment(Qt::AlignCenter);
    // A label holding a pixmap asks for at least the pixmap's size. This minimum and the Ignored
    // policy let the pane shrink below the picture it shows, after which the picture is scaled
    // again.
    picture_->setMinimumSize(1, 1);
    picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    hex_ = ReadOnlyText(stack_, true);
    hex_->setObjectName(QStringLiteral("previewHexView"));
    for (QWidget* w : {static_cast<QWidget*>(message_), static_cast<QWidget*>(text_), static_cast<QWidget*>(picture_),
                       static_cast<QWidget*>(hex_)})
        stack_->addWidget(w);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(title_, 1);
    head->addWidget(hexToggle_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(3);
    column->addLayout(head);
    column->addWidget(notes_);
    column->addWidget(stack_, 1);
    // Comes last because it goes through Present, which touches the toggle, the title and every
    // page of the stack.
    ShowMessage(QStringLiteral("Preview"), QStringLiteral("Select a file to see its contents here."));
}

// The labels take no keyboard focus, so they are left out. The text and the hex view are pages of
// one stack, so at most one of them is visible at a time.
std::vector<QWidget*> FilePreviewPane::FocusChain() const
{
    return {hexToggle_, text_, hex_};
}

// The whole title, even where the label shows it shortened.
QString FilePreviewPane::Title() const
{
    return fullTitle_;
}

QString FilePreviewPane::Notes() const
{
    return notes_->text();
}

// Follows the page now shown, so with the toggle down it gives the hex dump and not the text. A
// picture gives an empty string.
QString FilePreviewPane::ShownText() const
{
    switch (kind_) {
    case Kind::Text: return text_->toPlainText();
    case Kind::Hex: return hex_->toPlainText();
    case Kind::Message: return message_->text();
    case Kind::Image: break;
    }
    return {};
}

// Emptying the bytes is what makes Present disable the toggle and show the message even while the
// toggle is checked. The toggle stays checked, so the next file opens as hex again.
void FilePreviewPane::ShowMessage(const QString& title, const QString& text)
{
    fullTitle_ = title;
    name_ = title;
    sizeText_.clear();
    bytes_.clear();
    image_ = QImage();
    natural_ = Kind::Message;
    notes_->clear();
    notes_->hide();
    message_->setText(text);
    Present();
}

// Calls the reader once for the head, and a second time only for a picture that the head does not
// hold completely.
void FilePreviewPane::ShowFile(const QString& name, bool deleted, const Reader& read)
{
    FilePreview head = read(kHeadBytes);
    if (!head.Found) {
        ShowMessage(name, QStringLiteral("There is nothing to preview for this row."));
        return;
    }
    QStringList notes;
    if (deleted)
        notes << QStringLiteral("Deleted: this is what a recovery would write.");
    name_ = name;
    sizeText_ = HumanSize(head.Size);
    fullTitle_ = name + QStringLiteral(" \u2014 ") + sizeText_;
    image_ = QImage();
    // From here on the bytes are in bytes_ alone; the size, flags and report of head are still
    // used below.
    bytes_ = std::move(head.Bytes);
    // The branches for unreadable and empty files rely on this: they set the message text and
    // leave the kind alone.
    natural_ = Kind::Message;

    const auto noteReport = [&notes](const ExtractReport& r) {
        if (r.UnreadableSectors > 0)
            notes << FilePreviewPane::tr("%n unreadable sector(s) in what is shown, read as zeros.", nullptr,
                                         static_cast<int>(r.UnreadableSectors));
        if (r.Damaged)
            notes << QStringLiteral("Parts of the data could not be decoded or found: zeros stand in for them.");
        if (r.Encrypted)
            notes << QStringLiteral("Encrypted: shown as stored, not readable as it is.");
        if (r.Reconstructed)
            notes << QStringLiteral("Gathered around clusters now in use: it may hold other files' data.");
        if (r.PastVolume)
            notes << QStringLiteral("Its data runs past the end of the volume and is cut there.");
        if (r.Short)
            notes << QStringLiteral("Its data ends before its size.");
    };

    if (!head.Read) {
        notes << QStringLiteral("The data of this file could not be read: the volume's records of it are damaged.");
        // Set directly, since ShowMessage would wipe the title, the size and the notes gathered so
        // far.
        message_->setText(QStringLiteral("Nothing can be shown."));
    } else if (head.Size == 0) {
        message_->setText(QStringLiteral("The file is empty."));
    } else {
        QByteArray first = View(bytes_, bytes_.size());
        QBuffer probe(&first);
        probe.open(QIODevice::ReadOnly);
        // Goes by the leading bytes, not the file's name; the format is empty when no image plugin
        // recognises them.
        const QByteArray format = QImageReader::imageFormat(&probe);
        ExtractReport report = head.Report;
        if (!format.isEmpty()) {
            std::vector<uint8_t> whole;
            bool complete = bytes_.size() >= head.Size;
            if (!complete && head.Size <= kImageBytes) {
                FilePreview all = read(head.Size);
                if (all.Read) {
                    whole = std::move(all.Bytes);
                    report = all.Report;
                    complete = true;
                }
            }
            if (!complete) {
                notes << QStringLiteral("Too large to show as a picture here (over %1): its first bytes as hex.")
                             .arg(HumanSize(kImageBytes));
                natural_ = Kind::Hex;
            } else {
                // whole stays empty when the head already held the entire file, so the head serves
                // as the data.
                const std::vector<uint8_t>& data = whole.empty() ? bytes_ : whole;
                QByteArray all = View(data, data.size());
                QBuffer buffer(&all);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer, format);
                reader.setAllocationLimit(kPictureMegabytes);
                reader.setAutoTransform(true);
                const QSize size = reader.size();
                // The size is taken before scaling, so the note can give the picture's own
                // dimensions: 4096 × 3072 is decoded at 2048 × 1536 but noted as 4096 × 3072. Some
                // formats cannot tell their size in advance; those are decoded unscaled and the
                // image's own size is noted.
                if (size.isValid() && (size.width() > kPictureSide || size.height() > kPictureSide))
                    reader.setScaledSize(size.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio));
                image_ = reader.read();
                if (image_.isNull()) {
                    // Text that merely starts like a picture format is shown as the text it is.
                    const bool text = LooksLikeText(bytes_.data(), std::min<size_t>(bytes_.size(), kTextBytes));
                    notes << (text ? QStringLiteral("Not a picture that can be decoded: shown as text.")
                                   : QStringLiteral("The picture could not be decoded (its data may be damaged): "
                                                    "its first bytes as hex."));
                    natural_ = text ? Kind::Text : Kind::Hex;
                } else {
                    notes << QStringLiteral("%1 picture, %2 \u00d7 %3")
                                 .arg(QString::fromLatin1(format.toUpper()))
                                 .arg(size.isValid() ? size.width() : image_.width())
                                 .arg(size.isValid() ? size.height() : image_.height());
                    natural_ = Kind::Image;
                }
                // Done only after decoding, because the reader works on a view of whole. The bytes
                // kept then come from the same read as the report, cut to the length of a head.
                if (!whole.empty()) {
                    whole.resize(std::min<size_t>(whole.size(), kHeadBytes));
                    bytes_ = std::move(whole);
                }
            }
        } else if (LooksLikeText(bytes_.data(), std::min<size_t>(bytes_.size(), kTextBytes))) {
            natural_ = Kind::Text;
            if (head.Size > kTextBytes)
                notes << QStringLiteral("The first %1 of the text.").arg(HumanSize(kTextBytes));
        } else {
            natural_ = Kind::Hex;
        }
        // Waits until the branches above have settled which read is shown, so the notes describe
        // that one.
        noteReport(report);
    }
    notes_->setText(notes.join(QLatin1Char('\n')));
    notes_->setVisible(!notes.isEmpty());
    Present();
}

// Derives kind_ from natural_ and the toggle but leaves natural_ untouched, so releasing the
// toggle brings back the text or picture.
void FilePreviewPane::Present()
{
    const bool hasBytes = !bytes_.empty();
    hexToggle_->setEnabled(hasBytes);
    kind_ = hasBytes && hexToggle_->isChecked() ? Kind::Hex : natural_;
    switch (kind_) {
    case Kind::Message: stack_->setCurrentWidget(message_); break;
    case Kind::Text:
        text_->setPlainText(
            TextOf(bytes_.data(), std::min<size_t>(bytes_.size(), kTextBytes), bytes_.size() > kTextBytes));
        stack_->setCurrentWidget(text_);
        break;
    case Kind::Image:
        stack_->setCurrentWidget(picture_);
        ScalePicture();
        break;
    case Kind::Hex:
        // Remembered so that a resize rebuilds the dump only when another line length fits.
        hexPerLine_ = HexPerLine();
        hex_->setPlainText(HexDump(bytes_.data(), std::min<size_t>(bytes_.size(), kHexBytes), hexPerLine_));
        stack_->setCurrentWidget(hex_);
        break;
    }
    // Pages not shown are emptied so they hold nothing of an earlier file. The message keeps its
    // text, because nothing here could fill it again when the toggle is released.
    if (kind_ != Kind::Hex)
        hex_->clear();
    if (kind_ != Kind::Text)
        text_->clear();
    if (kind_ != Kind::Image)
        picture_->clear();
    ShowTitle();
}

// First tries the full title. If that has to be shortened and a size is known, only the name is
// cut and the size is put back whole: "long-report-name.txt — 946 bytes" may become "long-rep… —
// 946 bytes".
void FilePreviewPane::ShowTitle()
{
    // The name gives way before the size does.
    const QFontMetrics m = title_->fontMetrics();
    // The floors of 20 here and 10 below keep the widths positive when the label is very narrow or
    // the size alone fills it.
    const int room = std::max(20, title_->width());
    QString shown = m.elidedText(fullTitle_, Qt::ElideMiddle, room);
    if (!sizeText_.isEmpty() && shown != fullTitle_) {
        const QString tail = QStringLiteral(" \u2014 ") + sizeText_;
        shown = m.elidedText(name_, Qt::ElideRight, std::max(10, room - m.horizontalAdvance(tail))) + tail;
    }
    title_->setToolTip(fullTitle_);
    title_->setText(shown);
}

// Scales from the stored image each time, not from the last pixmap, so repeated resizing loses no
// quality. A 100 × 50 image in a 300 × 400 stack is first bounded to 300 × 200 (four times its
// size is 400 × 200), then drawn at 300 × 150 to keep its shape.
void FilePreviewPane::ScalePicture()
{
    if (image_.isNull())
        return;
    // The stack's size: the picture's page may not have been laid out yet.
    const QSize room = stack_->contentsRect().size().boundedTo(image_.size() * kMostEnlarged);
    picture_->setPixmap(QPixmap::fromImage(image_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Hex is rebuilt only when the bytes per line change, because setting the text again loses the
// scroll position and selection. The text page wraps to the new width by itself.
void FilePreviewPane::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    ShowTitle();
    if (kind_ == Kind::Image)
        ScalePicture();
    else if (kind_ == Kind::Hex && HexPerLine() != hexPerLine_)
        Present();
}

int FilePreviewPane::HexPerLine() const
{
    // As many bytes a line (16, 8 or 4) as fit the view without scrolling sideways.
    const QFontMetrics m(hex_->font());
    const size_t size = std::min<size_t>(bytes_.size(), kHexBytes);
    // The stack's width: only its current page has been laid out.
    const int room = stack_->contentsRect().width() - 2 * static_cast<int>(hex_->document()->documentMargin()) -
        hex_->verticalScrollBar()->sizeHint().width() - 2;
    for (int perLine : {16, 8})
        if (m.horizontalAdvance(QString(HexLineChars(size, perLine), QLatin1Char('0'))) <= room)
            return perLine;
    return 4;
}

// Enough hex digits for the offset of the last byte, at least 4: 65536 bytes end at ffff and need
// 4, one byte more needs 5. The test for size > 1 keeps size - 1 from wrapping at zero, and the
// limit of 16 keeps the shift at 60 bits or less.
int FilePreviewPane::OffsetDigits(size_t size)
{
    int digits = 4;
    while (digits < 16 && size > 1 && ((size - 1) >> (4 * digits)) != 0)
        ++digits;
    return digits;
}

// Must match what HexDump writes, since HexPerLine measures with it. For 4096 bytes at 16 a line:
// 4 digits, a space, 48 for the bytes, 1 for the middle gap, 2 before the characters and 16
// characters, 72 in all.
int FilePreviewPane::HexLineChars(size_t size, int perLine)
{
    return OffsetDigits(size) + 1 + perLine * 3 + (perLine > 8 ? 1 : 0) + 2 + perLine;
}

// Rounds perLine down to 16, 8 or 4, with 4 as the least. The bytes 48 69 0a at 4 a line give
// "0000  48 69 0a     Hi.", the line feed appearing as a dot.
QString FilePreviewPane::HexDump(const uint8_t* data, size_t size, int perLine)
{
    const size_t line = perLine >= 16 ? 16 : perLine >= 8 ? 8 : 4;
    const int digits = OffsetDigits(size);
    QString out;
    // Room for every line with its line break; the extra line covers a last one that is not full.
    out.reserve(static_cast<qsizetype>((size / line + 1) * (HexLineChars(size, static_cast<int>(line)) + 1)));
    static const char hexDigits[] = "0123456789abcdef";
    for (size_t at = 0; at < size; at += line) {
        out += QStringLiteral("%1 ").arg(static_cast<qulonglong>(at), digits, 16, QLatin1Char('0'));
        QString ascii;
        for (size_t i = 0; i < line; ++i) {
            // Reached only at 16 bytes a line; HexLineChars counts this gap under the same
            // condition.
            if (i == 8)
                out += QLatin1Char(' ');
            if (at + i < size) {
                const uint8_t b = data[at + i];
                out += QLatin1Char(' ');
                out += QLatin1Char(hexDigits[b >> 4]);
                out += QLatin1Char(hexDigits[b & 15]);
                ascii += b >= 0x20 && b < 0x7f ? QLatin1Char(static_cast<char>(b)) : QLatin1Char('.');
            } else {
                // Blanks for the missing bytes of the last line keep its characters under those of
                // the lines above.
                out += QLatin1String("   ");
            }
        }
        out += QLatin1String("  ");
        out += ascii;
        out += QLatin1Char('\n');
    }
    // Drops the last line break, so the view shows no empty line at the end.
    if (!out.isEmpty())
        out.chop(1);
    return out;
}

// A single zero byte settles it as not text, which also turns away UTF-16 text with Latin letters.
// Other control characters may make up one byte in fifty: 100 bytes may hold 2, fewer than 50
// bytes none. Bytes from 0x80 up count as ordinary.
bool FilePreviewPane::LooksLikeText(const uint8_t* data, size_t size)
{
    if (size == 0)
        return false;
    size_t odd = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b == 0)
            return false;
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1a) || b == 0x7f)
            ++odd;
    }
    // Text of any 8-bit code page passes; bytes that no text uses must be rare.
    return odd * 50 <= size;
}

// Looks back at most 3 bytes, the most an unfinished 4-byte UTF-8 character can leave. With E2 82
// at the end, 82 is passed over and E2 needs 3 bytes but has 2, so both are dropped; with E2 82 AC
// nothing is. When cut is false the loop does not run.
QString FilePreviewPane::TextOf(const uint8_t* data, size_t size, bool cut)
{
    // A character cut at the end of what was read is left out rather than shown as invalid.
    size_t end = size;
    for (size_t back = 1; cut && back <= 3 && back <= size; ++back) {
        const uint8_t b = data[size - back];
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        const size_t need = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        if (need > back)
            end = size - back;
        break;
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(end));
}

} // namespace vesker::gui
