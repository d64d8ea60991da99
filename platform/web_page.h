// What the game tells the web page it runs in (the browser build); in the
// native game these do nothing.
#pragma once

namespace plodix {

// The run ended with this exit code: the page shows it and reads what a
// script wrote.
void WebRunEnded(int exitCode);

// A frame ran and took this many milliseconds (the page counts frames and
// keeps their costs).
void WebFrameDone(double milliseconds);

}  // namespace plodix
