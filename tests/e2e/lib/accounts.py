"""Numbers free as both a user and a group id: a player nobody on the machine is, for a run
through setpriv as root."""

import grp
import pwd


def _taken(i):
    for look_up in (pwd.getpwuid, grp.getgrgid):
        try:
            look_up(i)
            return True
        except KeyError:
            pass
    return False


def spare_ids(n):
    """The first n numbers from 61000 that no user and no group has."""
    found = []
    for i in range(61000, 65000):
        if not _taken(i):
            found.append(i)
            if len(found) == n:
                return found
    raise AssertionError("no spare user ids")
