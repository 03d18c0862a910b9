// Keeps the sample-board library non-empty while it is being built up.
namespace board_tool {}
