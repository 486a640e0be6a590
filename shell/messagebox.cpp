// Message-box helpers: to be written.
#include "messagebox.h"

ZMessageBox* createMessageBox(QWidget*, const QString&) { return nullptr; }

QPixmap resourceIcon(const char*) { return QPixmap(); }

QString appDirectory() { return QString(); }
