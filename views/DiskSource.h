#pragma once

class Catalog;
class DetectionList;

// The catalogue a window checks disk names against, and the list the scan
// fills with what it finds.
class DiskSource {
public:
    virtual ~DiskSource() = default;

    [[nodiscard]] virtual Catalog& catalog() = 0;
    [[nodiscard]] virtual DetectionList& detectionList() = 0;
};
