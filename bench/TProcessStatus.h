#pragma once

#include <string>

// What /proc says of a process, this one or another: its resident memory, its threads and its open
// descriptors, read afresh at every call.
class TProcessStatus {
public:
    explicit TProcessStatus(std::string process = "self");

    // The number on the line of /proc/<pid>/status that starts with `key` ("VmRSS:"), as written
    // there (kB for sizes); 0 if there is none.
    double Field(const char* key) const;
    double ResidentKiB() const { return Field("VmRSS:"); }
    double ResidentMB() const { return ResidentKiB() / 1024; }
    // The high-water mark of the resident memory since the start, or since the last ResetPeak.
    double PeakMB() const { return Field("VmHWM:") / 1024; }
    void ResetPeak() const;
    long Threads() const { return static_cast<long>(Field("Threads:")); }
    long Descriptors() const;

private:
    std::string FFolder;
};
