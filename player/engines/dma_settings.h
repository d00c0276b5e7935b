// The IDE DMA settings of the drives, kept in the registry under
// HKEY_LOCAL_MACHINE in one form on Windows 9x and another on 2000/XP.
#pragma once

#include <cstdint>

#define DMA_9X_SCSI_KEY "Enum\\Scsi\\"
#define DMA_9X_HDC_KEY "SYSTEM\\CurrentControlSet\\Services\\Class\\hdc\\"
#define DMA_NT_IDE_CLASS_KEY "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96A-E325-11CE-BFC1-08002BE10318}\\"

// By OS code; codes without DMA settings count as enabled.
bool dmaEnabledFor(int32_t osCode);
// Switches DMA on; codes without DMA settings are left alone.
void enableDmaFor(int32_t osCode);
