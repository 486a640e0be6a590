// SPDX-License-Identifier: MIT
// Whether a sound theme has a sound for an event, found as libcanberra finds
// it (the library through which the feedback daemon plays its sounds), after
// the freedesktop.org rules for sound themes: in each data directory
// (XDG_DATA_HOME, then XDG_DATA_DIRS) where the theme has an index.theme,
// in the directories that it lists for stereo output or for none; then in
// the themes it inherits and in the "freedesktop" theme, which every theme
// falls back to. A name not found is tried again without its last dashed
// part ("button-pressed", then "button"); a file NAME.disabled says that
// the theme plays nothing for it. (Sounds kept for one language alone are
// not looked at.)
#ifndef MORVANE_SOUND_SOUNDTHEME_H
#define MORVANE_SOUND_SOUNDTHEME_H

#include <QString>

bool soundThemeHasSound(const QString& theme, const QString& event);

#endif
