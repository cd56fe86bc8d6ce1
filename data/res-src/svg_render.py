"""Shared by the drawing scripts: an SVG document around a body, rendered to PNG with rsvg-convert
(Debian package librsvg2-bin)."""
import os
import subprocess
import tempfile


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">%s</svg>\n' % (w, h, w, h, body))


def render_svg(text, w, h, target):
    """Renders a whole SVG document to a PNG of w x h pixels."""
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(text)
        path = f.name
    try:
        subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", target, path],
                       check=True)
    finally:
        os.unlink(path)


def render(w, h, body, target):
    render_svg(svg(w, h, body), w, h, target)
