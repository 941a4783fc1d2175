#pragma once

#include <QLabel>
#include <QList>

namespace kinoloom {

// A path shown in at most `maxLines` lines and cut in the middle when it is longer, so that its
// end, the file name, stays in sight: the first lines show its start, the last one an ellipsis
// and its end (one line: the start, an ellipsis, the end). It is plain text and can be
// selected; what is copied is the path itself, with whatever the ellipsis stands for.
class PathLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PathLabel(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString &path);
    void setMaxLines(int lines);
    // Widest a line asks to be.
    void setPreferredLineWidth(int width);

    // The lines shown at `width`.
    QStringList shownLines(int width) const;
    // What of the path lies behind the selection (the whole hidden middle where it covers the
    // ellipsis); empty without a selection.
    QString selectedPath() const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // What is shown at a width, and for each of its positions (and its end) the position in the
    // path it stands for.
    struct Layout
    {
        QString text;
        QList<qsizetype> source;
    };
    Layout layout(int width) const;
    void relayout();
    void copySelection() const;

    QString m_path;
    int m_maxLines = 2;
    int m_preferredLineWidth = 420;
    Layout m_shown;
};

} // namespace kinoloom
