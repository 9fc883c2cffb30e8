// The window procedure and frame loop.
