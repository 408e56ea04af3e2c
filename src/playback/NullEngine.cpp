/*
 * Keeps the null engine's volume within 0..100: 150 is stored as 100.
 */
#include "playback/NullEngine.h"

#include <algorithm>

void NullEngine::SetVolume(int volume) { m_volume = std::clamp(volume, 0, 100); }
