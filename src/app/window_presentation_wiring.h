#pragma once
// Connects the window presentation (the gesture presenter and the full-screen chrome) to the
// shell, the settings, launching and the tiles' file actions.

class FullScreenPresentationController;
class GestureWindowPresenter;
class MissionControlMonitor;

void installWindowPresentationWiring();
// The program's full-screen chrome, connected to the shell on first use.
FullScreenPresentationController& wiredFullScreenPresentation();
// The program's gesture presenter, connected to the shell on first use.
GestureWindowPresenter& wiredGesturePresenter();
// The program's overview watch, connected to the shell on first use.
MissionControlMonitor& wiredMissionControlMonitor();
// The presenter's and the chrome's view of the shell, over the program's delegate and window control.
void installGesturePresenterServices(GestureWindowPresenter& presenter, FullScreenPresentationController& fullScreen);
