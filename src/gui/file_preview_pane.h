// The preview beside the explorer's file list: the start of a text file, a picture scaled to
// the pane, or the first sectors of any file as hex. The bytes come from a reader the window
// gives (the recovery's writer, in memory); the pane asks it for only what it shows.
#pragma once
#include <QFrame>
#include <QImage>
#include <functional>
#include <vector>

#include "recovery/file_preview.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace vesker::gui {

class FilePreviewPane : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Message, Text, Image, Hex };

    // Bytes read for text and hex, and the largest picture read whole.
    static constexpr uint64_t kHeadBytes = 64 * 1024;
    static constexpr uint64_t kImageBytes = 16 * 1024 * 1024;
    // Of the head: what the text view shows, and what the hex view shows.
    static constexpr int kTextBytes = 1024;
    static constexpr int kHexBytes = 64 * 1024;

    explicit FilePreviewPane(QWidget* parent = nullptr);

    // A short text in place of a preview (no file chosen, a folder, nothing to read).
    void ShowMessage(const QString& title, const QString& text);
    // Reads the file through read (called with the most bytes wanted) and shows it.
    using Reader = std::function<FilePreview(uint64_t limit)>;
    void ShowFile(const QString& name, bool deleted, const Reader& read);

    Kind Shown() const { return kind_; }
    QString Title() const;
    // The remarks under the title: deleted, unreadable sectors, damage, a cut.
    QString Notes() const;
    // What the text or hex view holds, or the message.
    QString ShownText() const;
    // The picture as decoded (before scaling), null unless one is shown.
    QImage Image() const { return image_; }
    // The bytes held for the file (its first ones).
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    QToolButton* HexToggle() const { return hexToggle_; }
    // The pane's stops for Tab, in order (those hidden are passed over).
    std::vector<QWidget*> FocusChain() const;

    // Offset (as many hex digits as the last one needs, at least 4), the bytes in hex and as
    // ASCII, perLine (16, 8 or 4) of them a line.
    static QString HexDump(const uint8_t* data, size_t size, int perLine = 16);
    static int OffsetDigits(size_t size);
    static int HexLineChars(size_t size, int perLine);
    // Whether the first bytes read as text: no NUL, few control bytes or invalid UTF-8.
    static bool LooksLikeText(const uint8_t* data, size_t size);
    // The first bytes decoded as UTF-8, invalid bytes replaced; cut: the bytes stop inside
    // the file, and a character cut there is left out.
    static QString TextOf(const uint8_t* data, size_t size, bool cut);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Present();
    void ScalePicture();
    void ShowTitle();
    int HexPerLine() const;
    QLabel* title_;
    QLabel* notes_;
    QToolButton* hexToggle_;
    QStackedWidget* stack_;
    QLabel* message_;
    QPlainTextEdit* text_;
    QLabel* picture_;
    QPlainTextEdit* hex_;
    Kind kind_ = Kind::Message;
    int hexPerLine_ = 16;
    Kind natural_ = Kind::Message; // what the file is shown as when Hex is not chosen
    QString fullTitle_;
    QString name_;
    QString sizeText_;
    std::vector<uint8_t> bytes_;
    QImage image_;
};

} // namespace vesker::gui
