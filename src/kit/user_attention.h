#pragma once
// The platform's informational request for the user's attention: the window manager's urgency
// hint on the program's visible windows for about a second. Main thread only.

namespace kit {

void requestUserAttention();
// How many requests were made in this process (tests).
int userAttentionRequestCount();

}  // namespace kit
