#pragma once

#include <cstdint>

// The size rule of masters: the lossless body is kept unless it is more than about 5
// percent and about 210 bytes larger than the lossy one, a <= (b x 100 + 20000) / 95.
// The reading and writing of masters are CFrame operations (Frame.h).
bool KeepsLosslessMaster(uint64_t losslessBytes, uint64_t lossyBytes);

// The help texts of the "Loss Less" and "Quality" properties of the classes whose
// masters they choose.
extern const char kLossLessHelpText[];
extern const char kQualityHelpText[];
