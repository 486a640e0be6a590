// SPDX-License-Identifier: MIT
// libFuzzer target over the bytes that "Load Game" reads: whatever the
// decoder accepts is loaded into the game as a load does, drawn, played with
// every key the board knows and drawn again, as a player would after loading
// an edited or damaged save.dat.
#include "decodedbytes.h"
#include "game.h"
#include "phonekeys.h"
#include "savedgameformat.h"
#include "widget.h"

#include <QApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

Widget* view = nullptr;
QImage* canvas = nullptr;

void paint()
{
    canvas->fill(Qt::black);
    view->render(canvas);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The fuzzer draws off screen; the program itself never sets this.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_savedgame";
    static char* argv[] = { name, nullptr };
    // Made once and never destroyed: libFuzzer ends the process with exit(),
    // and Qt's own statics may already be gone by the time static objects
    // of this file would be destroyed.
    new QApplication(argc, argv);
    view = new Widget(nullptr);
    // The board view's size in the 240 x 320 main window.
    view->resize(240, 258);
    canvas = new QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SavedGame fromBytes;
    if (!decodeKeepingValues(data, size, fromBytes))
        return 0;

    // The load message shows the stored date and time, valid or not.
    (void)fromBytes.savedAt.toString();

    restoreGameState(fromBytes);

    // New tiles follow the input, not the clock.
    std::srand(unsigned(size));
    view->rounded = (size & 1) != 0;
    paint();
    static const int keys[]
        = { PhoneKey::Left, PhoneKey::Up, PhoneKey::Right, PhoneKey::Down, PhoneKey::Left, 'a' };
    for (int key : keys)
        processKey(key);
    view->rounded = !view->rounded;
    paint();
    return 0;
}
