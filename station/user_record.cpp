#include "station/user_record.h"
