// The game's components register themselves from their own sources; this unit anchors the library.
