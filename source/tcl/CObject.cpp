// The object model's base class lives here.
