// The recording test double: an in-memory surface whose state tests inspect.
#pragma once
#include "app/memory_surface.h"

namespace vesker::test {
using RecordingSurface = MemorySurface;
using vesker::ControlState;
using vesker::RecordedItem;
using vesker::RecordedMessage;
using vesker::RecordedTree;
} // namespace vesker::test
