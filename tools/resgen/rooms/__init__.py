"""The rooms' painters: one module per room (attic.py, kitchen.py, ...),
loaded by resgen.painters. A module registers its painters with
`from ..painters import painter` and draws with resgen.art's Canvas; the
lines of a room's manifest that use its painters are remade when the module
changes.
"""
