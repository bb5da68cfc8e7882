"""Who answers for a package made without --maintainer: found the way Debian's own tools find it."""

import os
import pwd
import socket
import unittest

from kelo_pack.debian import default_maintainer
from kelo_pack.refusal import Refusal


class DefaultMaintainer(unittest.TestCase):
    def test_the_first_source_that_names_someone_wins(self):
        account = pwd.getpwuid(os.getuid())
        own_name = account.pw_gecos.split(",")[0].strip() or account.pw_name
        own_mail = "%s@%s" % (account.pw_name, socket.getfqdn())
        cases = [
            ({"DEBFULLNAME": "Ann Example", "DEBEMAIL": "ann@example.org", "NAME": "Bo", "EMAIL": "bo@example.org"},
             "Ann Example <ann@example.org>", "DEBFULLNAME and DEBEMAIL"),
            ({"DEBEMAIL": "Ann Example <ann@example.org>"}, "Ann Example <ann@example.org>",
             "DEBFULLNAME and DEBEMAIL"),
            ({"NAME": "Bo Example", "EMAIL": "bo@example.org"}, "Bo Example <bo@example.org>", "NAME and EMAIL"),
            ({"EMAIL": "bo@example.org"}, "%s <bo@example.org>" % own_name, "NAME and EMAIL"),
            ({"DEBFULLNAME": "Ann Example"}, "Ann Example <%s>" % own_mail, "DEBFULLNAME and DEBEMAIL"),
            ({}, "%s <%s>" % (own_name, own_mail), "the passwd entry and user@host"),
        ]
        for environ, maintainer, source in cases:
            with self.subTest(environ):
                said = []
                self.assertEqual(default_maintainer(environ, said.append), maintainer)
                self.assertEqual(said, ["the package's maintainer is %s, from %s (--maintainer sets another)"
                                        % (maintainer, source)])

    def test_what_a_control_file_cannot_hold_is_refused(self):
        cases = [
            ({"DEBFULLNAME": os.fsdecode(b"Ann \xe9"), "DEBEMAIL": "ann@example.org"},
             "DEBFULLNAME and DEBEMAIL is not valid UTF-8 (byte 0xE9)"),
            ({"NAME": "Bo\nExample", "EMAIL": "bo@example.org"}, "NAME and EMAIL holds the control character U+000A"),
            ({"DEBFULLNAME": "Ann", "DEBEMAIL": "not a <mail"}, "is no \"Name <mail@example.org>\""),
        ]
        for environ, message in cases:
            with self.subTest(environ):
                with self.assertRaises(Refusal) as refused:
                    default_maintainer(environ, lambda text: None)
                self.assertIn(message, str(refused.exception))


if __name__ == "__main__":
    unittest.main()
