// The probe's --archive argument: a day as YYYY-MM-DD.
#pragma once

#include "platform/Time.h"

#include <QString>

// The day's first moment; false for anything that is not a valid date in that form.
bool ParseProbeDay(const QString& text, FILETIME* day);
