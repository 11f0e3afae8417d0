#pragma once
// Message boxes in a session: a batch run prints each box on the command
// line as "[caption] text" and takes its default button (or an answer a
// script queued); an interactive run keeps the Windows stand-in's terminal
// sink, which prints the box and asks when its buttons leave a choice.
namespace sb::cad::host {
void InstallBatchMessageBoxes();
}
