/*
 * Shows one of five contents in a rounded black picture: a playing video, a loading message with a
 * busy bar, an unavailable message, a still image, or an empty prompt. showContent picks one by
 * priority and shows only the matching overlay. The still has no widget and is painted in
 * paintEvent. still caches the decoded image by path, modification time and size, so a file is
 * read again only when one of these changes. Every overlay covers the whole widget and is resized
 * with it.
 */
#include "ui/preview/PreviewPicture.h"

#include "ui/components/SymbolView.h"
#include "ui/preview/VideoView.h"
#include "ui/style/StudioStyle.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kinoloom {

namespace {

// A centred column of `top` over a line of text, in white at `opacity`, on the black picture.
// `text` is where the line's label is handed back, for a message that changes.
QWidget *centredMessage(QWidget *top, const QString &text, double opacity, const QString &name, QWidget *parent,
                        QLabel **line = nullptr)
{
    auto *message = new QWidget(parent);
    message->setObjectName(name);
    QPalette palette = message->palette();
    QColor white(Qt::white);
    // The opacity is the text colour's alpha, set on the palette so the label and the symbol
    // inside take it from the message.
    white.setAlphaF(opacity);
    palette.setColor(QPalette::WindowText, white);
    message->setPalette(palette);

    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(StudioStyle::body());
    label->setAlignment(Qt::AlignCenter);
    // A short window leaves the picture narrower than the sentence: wrap rather than cut it.
    label->setWordWrap(true);
    if (line)
        *line = label;

    auto *column = new QVBoxLayout(message);
    column->setSpacing(StudioStyle::regular);
    column->addStretch(1);
    column->addWidget(top, 0, Qt::AlignHCenter);
    // The whole width, centred by the label itself: a column aligning a wrapped label gives it
    // a guessed narrow width and the height of one line, which cuts the sentence.
    column->addWidget(label);
    column->addStretch(1);
    return message;
}

} // namespace

PreviewPicture::PreviewPicture(QWidget *parent)
    : QWidget(parent)
    , m_view(new VideoView(nullptr, this))
{
    setObjectName(QStringLiteral("previewPicture"));
    m_view->setCornerRadius(StudioStyle::radius);

    auto *progress = new QProgressBar;
    // An equal minimum and maximum turns the bar into a busy indicator with no amount.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(140, 6);
    m_loading = centredMessage(progress, loadingText(), 0.7, QStringLiteral("previewLoading"), this);

    auto *warning = new SymbolView(QStringLiteral("exclamationmark.triangle"), 40, SymbolWeight::light);
    m_unavailable = centredMessage(warning, QString(), 0.7, QStringLiteral("previewUnavailable"), this,
                                   &m_unavailableText);

    auto *symbol = new SymbolView(QStringLiteral("play.rectangle"), 40, SymbolWeight::light);
    m_empty = centredMessage(symbol, emptyText(), 0.6, QStringLiteral("previewEmpty"), this);
    // No player, no loading, no still and no message, so the picture starts empty.
    showContent(nullptr, false, QString());
}

void PreviewPicture::showContent(PreviewPlayer *player, bool loading, const QString &stillPath,
                                 const QString &unavailable)
{
    // The priority order is player, then loading, then a still that can be read, then a message,
    // then empty. A still path that fails to decode falls through to the message.
    m_content = player               ? Content::player
        : loading                    ? Content::loading
        : !still(stillPath).isNull() ? Content::still
        : !unavailable.isEmpty()     ? Content::unavailable
                                     : Content::empty;
    // Set every time, so an old message never stays behind when the content changes.
    m_unavailableText->setText(unavailable);
    m_view->setPlayer(player);
    m_view->setVisible(m_content == Content::player);
    m_loading->setVisible(m_content == Content::loading);
    m_unavailable->setVisible(m_content == Content::unavailable);
    m_empty->setVisible(m_content == Content::empty);
    update();
}

const QImage &PreviewPicture::still(const QString &path)
{
    const QFileInfo file(path);
    // An empty path uses a null time and size −1, so it reads no file.
    const QDateTime modified = path.isEmpty() ? QDateTime() : file.lastModified();
    const qint64 size = path.isEmpty() ? -1 : file.size();
    if (path != m_stillPath || modified != m_stillModified || size != m_stillSize) {
        QImageReader reader(path);
        // Applies the file's orientation data, so a rotated photo appears upright.
        reader.setAutoTransform(true);
        // An empty path, or a read that fails, leaves a null image.
        m_still = path.isEmpty() ? QImage() : reader.read();
        m_stillPath = path;
        m_stillModified = modified;
        m_stillSize = size;
    }
    return m_still;
}

QString PreviewPicture::message() const
{
    switch (m_content) {
    case Content::loading: return loadingText();
    case Content::unavailable: return m_unavailableText->text();
    case Content::empty: return emptyText();
    // A playing video and a still have no message.
    default: return {};
    }
}

void PreviewPicture::resizeEvent(QResizeEvent *)
{
    m_view->setGeometry(rect());
    m_loading->setGeometry(rect());
    m_unavailable->setGeometry(rect());
    m_empty->setGeometry(rect());
}

void PreviewPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), StudioStyle::radius, StudioStyle::radius);
    painter.fillPath(shape, Qt::black);
    if (m_content != Content::still)
        return;
    // The image is clipped to the rounded shape, so its corners follow the picture's corners.
    painter.setClipPath(shape);
    painter.drawImage(VideoView::pictureRect(m_still.size(), rect()), m_still);
}

} // namespace kinoloom
