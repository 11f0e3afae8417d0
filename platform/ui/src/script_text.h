#pragma once
// Text helpers shared by the scripted backend's parts: the words of an
// action line and how texts are quoted when a dialog is shown.
#include <string>
#include <vector>

namespace sb::ui::script {

std::vector<std::wstring> Split(const std::wstring& line);
std::wstring Trim(const std::wstring& text);
// ASCII lower case: actions, answers and keys are typed in any case.
std::wstring Lower(std::wstring text);
bool ParseInt(const std::wstring& text, long& out);
// "text" with line breaks and quotes escaped, on one line.
std::wstring Quote(const std::wstring& text);

}  // namespace sb::ui::script
