// The object frame pass: spin, angles, rotation, projection, classification and painting.
#pragma once

#include <cstdint>

// One frame of the object in slot, painted flat into the back buffer.
void RenderObjectFlat(std::int16_t slot, std::int16_t spinX, std::int16_t spinY,
                      std::int16_t spinZ);

// One frame of the object in slot, painted Gouraud-shaded into the back buffer.
void RenderObjectGouraud(std::int16_t slot, std::int16_t spinX, std::int16_t spinY,
                         std::int16_t spinZ);
