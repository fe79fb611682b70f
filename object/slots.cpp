/*
 * Holds the table of loaded objects, empty at start; SetObjectPosition reaches a record through
 * SlotObject and its null check.
 */
#include "object/object.h"

#include <string>

Array<Object3D*, 1, MaxSlots> objectSlots{};

Object3D& SlotObject(int slot) {
  Object3D* object = objectSlots[slot];
  if (object == nullptr)
    RunError(InvalidPointer, "slot " + std::to_string(slot) + ", which holds no object");
  return *object;
}

void SetObjectPosition(int slot, std::int16_t x, std::int16_t y, std::int16_t z) {
  SlotObject(slot).position = {x, y, z};
}

void FreeObject(int slot) {
  delete objectSlots[slot];
  // Lets FreeObject run again on this slot, since deleting null does nothing.
  objectSlots[slot] = nullptr;
}
