/*
 * Builds a titled row that shows a file's name, with Choose and clear buttons. The constructor
 * lays out a heading above a row holding the middle-elided name, a stretch and the two buttons. It
 * connects each button to its callback when one is given, then applies the initial path through
 * setPath. Clicks only run the callbacks. The stored path, the shown name, the tooltip and the
 * clear button's visibility all change only through setPath.
 */
#include "ui/components/ResourcePicker.h"
#include "model/OneLine.h"
#include "model/PathText.h"
#include "ui/components/ClampedLabel.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/SymbolButton.h"
#include "ui/style/StudioStyle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kinoloom {

ResourcePicker::ResourcePicker(const QString &title, const QString &path, Action choose, Action clear, QWidget *parent)
    : QWidget(parent)
    , m_name(new ClampedLabel({}, this))
    , m_choose(new QPushButton(QStringLiteral("Choose…"), this))
    , m_clear(new SymbolButton(QStringLiteral("xmark.circle"), StudioStyle::body().pixelSize(),
                               QStringLiteral("Clear ") + title, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(StudioStyle::compact);
    auto *heading = new ClampedLabel(title, this);
    heading->setFont(StudioStyle::body());
    column->addWidget(heading);

    auto *row = new QHBoxLayout;
    m_name->setFont(StudioStyle::caption());
    m_name->setForegroundRole(StudioStyle::secondaryTextRole);
    m_name->setMaxLines(1);
    m_name->setElideMode(Qt::ElideMiddle);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_name, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The small control size of the platform: caption type on a regular push button.
    m_choose->setFont(StudioStyle::caption());
    row->addWidget(m_choose, 0, Qt::AlignVCenter);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    column->addLayout(row);

    // An empty callback leaves its button unconnected, so clicking that button does nothing.
    if (choose)
        connect(m_choose, &QPushButton::clicked, this, [choose = std::move(choose)] { choose(); });
    if (clear)
        connect(m_clear, &QAbstractButton::clicked, this, [clear = std::move(clear)] { clear(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setPath(path);
}

void ResourcePicker::setPath(const QString &path)
{
    m_path = path;
    m_name->setText(displayName(path));
    // The tooltip holds the whole path passed through oneLine, escaped so that markup in a file
    // name shows as plain text.
    m_name->setToolTip(plainToolTip(oneLine(path)));
    // Hidden, not deleted: the clear callback may pass the empty path while the button is
    // still delivering its click.
    m_clear->setVisible(!path.isEmpty());
}

QString ResourcePicker::displayName(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("None selected");
    return oneLine(path::lastComponent(path));
}

QString ResourcePicker::shownName() const
{
    return m_name->text();
}

} // namespace kinoloom
