#include "sessions/finish_steps.h"

// The steps are defined beside the goods check and the duplicate slip.
