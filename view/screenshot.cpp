// Screenshots: to be written.
#include "widget.h"

void Widget::screenShotTimer() { }

void Widget::screenShot() { }
