#include "scan/sweep.h"
#include "scan/sweep_internal.h"

namespace vesker {

void ExamineNtfsSector(ScanSession&, const uint8_t*, size_t, uint32_t, NtfsSweepState&) {}
void OnMftRecordFound(ScanSession&, uint32_t, const uint8_t*) {}
void OnIndexBlockFound(ScanSession&, uint32_t, const uint8_t*, size_t) {}

} // namespace vesker
