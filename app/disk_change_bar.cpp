// DiskChangeBar: a message and two buttons; the dock decides what each does,
// so that nothing the user typed is lost either way.
#include "app/disk_change_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace rt {

DiskChangeBar::DiskChangeBar(QWidget* parent)
    : QFrame(parent), reload_(new QPushButton(tr("Reload from disk"), this)),
      keep_(new QPushButton(tr("Keep mine"), this)) {
    setObjectName("diskChangeBar");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* label = new QLabel(tr("The scene file changed on disk."), this);
    label->setWordWrap(true);
    reload_->setObjectName("reloadFromDisk");
    keep_->setObjectName("keepMine");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(label, 1);
    layout->addWidget(reload_);
    layout->addWidget(keep_);
    connect(reload_, &QPushButton::clicked, this, &DiskChangeBar::reloadChosen);
    connect(keep_, &QPushButton::clicked, this, &DiskChangeBar::keepChosen);
}

} // namespace rt
