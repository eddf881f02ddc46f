// DiskChangeBar: the strip above the scene text that says the file changed on
// disk while the text has unsaved edits, and offers to reload it or keep them.
#pragma once

#include <QFrame>

class QPushButton;

namespace rt {

class DiskChangeBar : public QFrame {
    Q_OBJECT
public:
    explicit DiskChangeBar(QWidget* parent = nullptr);

    QPushButton& reloadButton() { return *reload_; }
    QPushButton& keepButton() { return *keep_; }

signals:
    void reloadChosen();
    void keepChosen();

private:
    QPushButton* reload_;
    QPushButton* keep_;
};

} // namespace rt
