// Numbers of the main dialog's controls that the jobs and the engines drive.
#pragma once

namespace vesker {

constexpr int kIdFileList = 1000;
constexpr int kIdNext = 1003;
constexpr int kIdBack = 1004;
constexpr int kIdProgress = 1008;
constexpr int kIdSearchPartitions = 1009;
constexpr int kIdFsCombo = 1010;
constexpr int kIdStartEdit = 1011;
constexpr int kIdEndEdit = 1012;
constexpr int kIdStop = 1017;
constexpr int kIdInfoCaption1 = 1018;
constexpr int kIdInfoValue1 = 1019;
constexpr int kIdStatusLine = 1020;
constexpr int kIdInfoValue2 = 1059;
constexpr int kIdInfoValue3 = 1061;
constexpr int kIdInfoValue4 = 1063;
constexpr int kIdInfoValue5 = 1065;

} // namespace vesker
