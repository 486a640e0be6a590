// Saving and loading the game: to be written.
#include "widget.h"

void Widget::save() { }

void Widget::load() { }
