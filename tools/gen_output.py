"""The output step the build's generators share."""


def write_if_changed(path, text):
    """Writes `text` to `path` unless the file already holds it, so an
    unchanged table does not make its users rebuild."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
