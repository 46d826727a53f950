#!/usr/bin/env python3
"""End-to-end tests of a log's times (docs/csv.md): ISO 8601 with its fractions,
offsets and leap seconds, dotted dates and --time-format, a time column's
unit, --time-zone with its repeated and skipped hours and its zone files,
and the window's bounds (--from, --to) read against the log's times.

Instants are checked through what the tool works out from them (the run's
duration and energy, the periods' starts) against Python's own calendar and
zone rules. From C++: the texts of a time (log_time_test.cpp), hostile zone
files (time_zone_test.cpp).
"""
import os
import re

import harness
from harness import parse_output, run

HEAD = "time,inlet,outlet,airflow,voltage,current\n"
ROW = ",7,29.5,1850,400,9.5\n"


def zone_database():
    """Whether the tool has Europe/Berlin: the system's database, or the Windows tool's zoneinfo beside it (both
    the build machine's, which the tests read as the host's)."""
    if not os.path.exists("/usr/share/zoneinfo/Europe/Berlin"):
        return False
    return not harness.WINDOWS or os.path.exists(os.path.join(os.path.dirname(harness.RATE), "zoneinfo",
                                                              "Europe", "Berlin"))


def berlin_by_the_logs_order(local):
    """Python's instants of local Berlin times, a repeated hour's placed by the log's order: the earliest
    strictly after the row above, else the later one (the first row: the first)."""
    import datetime
    import zoneinfo
    berlin = zoneinfo.ZoneInfo("Europe/Berlin")
    instants, last = [], None
    for t in local:
        naive = datetime.datetime.fromisoformat(t)
        first, second = (naive.replace(tzinfo=berlin, fold=f).astimezone(datetime.timezone.utc) for f in (0, 1))
        instant = first if last is None or first > last else second
        instants.append(instant)
        last = instant
    return instants


class Iso(harness.ToolTest):
    """ISO 8601 times: what a fraction, an offset and a leap second are, through the run's duration and energy."""

    def test_a_fraction_belongs_to_the_last_component_given(self):
        cases = [
            # first time, second time, duration in seconds
            ("2026-03-14T09:30.5Z", "2026-03-14T09:31Z", 30),
            ('"2026-03-14T09:30,5Z"', "2026-03-14T09:31:00Z", 30),
            ("2026-03-14T09:30.25", "2026-03-14T09:31", 45),
            ("2026-03-14T09:30:00.5Z", "2026-03-14T09:30:01Z", 0.5),
            ('"2026-03-14T09:30:00,25+01:00"', "2026-03-14T09:30:01+01:00", 0.75),
        ]
        for first, second, duration in cases:
            with self.subTest(first=first, second=second):
                summary = self.run_with_summary("--csv", "-", stdin=HEAD + first + ROW + second + ROW).summary
                self.assertEqual(summary["duration_s"], duration)

    def test_second_60_only_at_23_59_60_utc(self):
        cases = [
            # time, accepted
            ("2016-12-31T23:59:60Z", True),
            ("2016-12-31T23:59:60", True),
            ("2017-01-01T00:59:60+01:00", True),
            ("2016-12-31T18:59:60-05:00", True),
            ("2016-12-31T23:59:60.5Z", True),
            ("2026-03-14T09:30:60Z", False),
            ("2017-01-01T00:59:60Z", False),
            ("2016-12-31T23:59:60+01:00", False),
            ("2016-12-31T23:58:60Z", False),
        ]
        for text, accepted in cases:
            with self.subTest(time=text):
                done = self.run_with_summary("--csv", "-", stdin=HEAD + text + ROW, status=0 if accepted else 2)
                if not accepted:
                    self.assertIn("ISO 8601", done.err)

    def test_a_leap_second_is_the_next_day_s_first(self):
        log = HEAD + "2016-12-31T23:59:59Z" + ROW + "2016-12-31T23:59:60Z" + ROW + \
            "2017-01-01T00:00:00Z" + ROW
        self.assertEqual(self.run_with_summary("--csv", "-", stdin=log).summary["duration_s"], 1)

    def test_iso_times_with_zones_fractions_and_a_year_change(self):
        # 22:59:59.5, 23:00:00.75 and 23:00:02.5 UTC: seconds 0, 1.25 and 3.
        log = ("time,inlet,outlet,airflow,voltage,current\n"
               "2026-12-31T23:59:59.5+01:00,7,35,1850,400,9\n"
               "2026-12-31 23:00:00.75Z,7,35,1850,400,10\n"
               "2027-01-01T00:00:02.5+0100,7,35,1850,400,11\n")
        done = self.run_with_summary("--csv", "-", stdin=log)
        summary = done.summary
        power = [float(row["electrical_power"]) for row in parse_output(done.out)[1]]
        self.assertEqual(summary["duration_s"], 3.0)
        electrical = ((power[0] + power[1]) / 2.0) * 1.25 + ((power[1] + power[2]) / 2.0) * 1.75
        self.assertEqual(summary["electrical_energy_kwh"], electrical / 3.6e6)


class TimeColumnUnit(harness.ToolTest):
    """A time column's unit, in its header or a units row: s or ms for numbers; for clock times a description,
    or a zone, which --time-zone must give."""

    def test_a_clock_times_unit_describes_it_a_numbers_must_be_s_or_ms(self):
        units = "{},degC,degC,m3/h,V,A\n"
        iso = HEAD + units.format("UTC") + "2026-03-14T09:30:00Z" + ROW
        code, out, err = run("--csv", "-", "--units-row", stdin=iso)
        self.assertEqual(code, 0, err)
        seconds = HEAD + units.format("min") + "0" + ROW + "1" + ROW
        for options in ([], ["--skip-bad-rows"]):
            with self.subTest(options=options):
                code, _, err = run("--csv", "-", "--units-row", *options, stdin=seconds)
                self.assertEqual(code, 2)
                self.assertIn("<stdin>:3: column 1 (time): '0' is a number of seconds, but the column's unit is "
                              "'min', not s or ms (give --unit time=UNIT)", err)

    def test_a_clock_times_unit_that_may_be_its_zone_is_refused_naming_time_zone(self):
        rows = "2026-10-25 02:50:00" + ROW
        header = HEAD.replace("time", "{}", 1)
        refused = ("the header's unit '{}' is not one of s, ms, nor UTC, and the times have no offset: if it is "
                   "their zone, give it with --time-zone ZONE (e.g. --time-zone Europe/Berlin); to read them as "
                   "UTC, --unit time=s")
        cases = [
            ("Time (CET)", rows, [], "<stdin>:1: column 1 ('Time (CET)', time): " + refused.format("CET")),
            ("time [CEST]", rows, [], "<stdin>:1: column 1 ('time [CEST]', time): " + refused.format("CEST")),
            ("time [local]", rows, [], refused.format("local")),
            ("time", "CET,degC,degC,m3/h,V,A\n" + rows, ["--units-row"],
             "<stdin>:2: column 1 ('time', time): " + refused.replace("the header's", "the units row's").format("CET")),
            ("Time (CET)", rows, ["--time-zone", "Europe/Berlin"], None),
            ("Time (CET)", rows, ["--unit", "time=s"], None),
            ("Time (CET)", "2026-10-25 02:50:00+01:00" + ROW, [], None),
            ("time [UTC]", rows, [], None),
            ("time (hh:mm:ss)", rows, [], None),
            ("time [YYYY-MM-DD hh:mm:ss]", rows, [], None),
        ]
        for name, body, options, message in cases:
            if "--time-zone" in options and not zone_database():
                continue
            with self.subTest(header=name, options=options):
                code, out, err = run("--csv", "-", *options, stdin=header.format(name) + body)
                if message is None:
                    self.assertEqual(code, 0, err)
                else:
                    self.assertEqual(code, 2)
                    self.assertIn(message, err)


class PeriodStarts(harness.ToolTest):
    """Runs that show where each time fell: the start of every minute with a row (periods of 60 s)."""

    def periods_of(self, log, *options):
        code, _, err = run("--csv", self.ws.write("log.csv", log), "--periods", self.ws.path("p.csv"),
                           "--period", "60", "--max-gap", "0", *options)
        self.assertEqual(code, 0, err)
        _, rows = parse_output(self.ws.read("p.csv"))
        return [row["start"] for row in rows if row["rows"] != "0"], err


class Forms(PeriodStarts):
    """Clock times in other forms, against Python's own calendar."""

    def test_forms_read_as_the_same_instants(self):
        want = ["2013-09-23T22:00:00Z", "2013-09-23T22:01:00Z"]
        cases = [
            ("US with AM/PM", ["09/23/2013 10:00:00 PM", "09/23/2013 10:01:30.25 PM"], ["--time-format", "%m/%d/%Y %I:%M:%S %p"]),
            ("month names", ["23-Sep-13 22:00", "23-Sep-13 22:01"], ["--time-format", "%d-%b-%y %H:%M"]),
            ("with an offset", ["2013/09/24 00:00:00 +0200", "2013/09/24 00:01:00 +02:00"],
             ["--time-format", "%Y/%m/%d %H:%M:%S %z"]),
            ("DD.MM.YYYY, no option", ["23.09.2013 22:00", "23.09.2013 22:01:59.5"], []),
        ]
        for name, times, options in cases:
            with self.subTest(form=name):
                got, _ = self.periods_of(HEAD + "".join(f'"{t}"{ROW}' for t in times), *options)
                self.assertEqual(got, want)

    def test_times_that_cannot_be_read_say_which_forms_were_tried(self):
        cases = [
            ("slash date", "09/23/2013 10:00:00", [], "is a date with slashes, whose day and month cannot be told "
             "apart: give its form with --time-format"),
            ("a word", "noon", [], "is not a time in a form read without --time-format: seconds, ISO 8601"),
            ("not the format", "2013-09-23 10:00", ["--time-format", "%d.%m.%Y %H:%M"],
             "is not in the --time-format form"),
            ("day 31 of September", "31.09.2013 10:00", [], "is not a DD.MM.YYYY hh:mm[:ss] date and time"),
            # Near a form read without the option: the option that reads it is named.
            ("two-digit year", "14.03.26 09:30", [], "is not a DD.MM.YYYY hh:mm[:ss] date and time; for another "
             "form give --time-format, e.g. '%d.%m.%y %H:%M'"),
            ("one-digit hour", "14.03.2026 9:30", [], "is not a DD.MM.YYYY hh:mm[:ss] date and time; for another "
             "form give --time-format"),
            ("offset after a blank", "2026-03-14 09:30:00 +01:00", [], "is not an ISO 8601 date and time "
             "(YYYY-MM-DDThh:mm:ss[.fff][Z|+hh:mm]); for another form give --time-format, e.g. "
             "'%Y-%m-%d %H:%M:%S %z'"),
        ]
        for name, time, options, text in cases:
            with self.subTest(case=name):
                code, _, err = run("--csv", "-", *options, stdin=HEAD + time + ROW)
                self.assertEqual(code, 2)
                self.assertIn(f"<stdin>:2: column 1 (time): '{time}' {text}", err)

    def test_a_12_hour_clock_is_given_the_form_with_i_and_p_that_reads_it(self):
        # The --time-format each message gives reads the log: the instants of the 12-hour times.
        cases = [
            # times, the options first tried
            (["09/23/2013 10:00:00 PM", "09/23/2013 10:01:30.25 PM"], []),
            (["9/23/13 10:00 pm", "9/23/13 10:01 pm"], []),
            (["09/23/2013 10:00:00 PM", "09/23/2013 10:01:00 PM"], ["--time-format", "%m/%d/%Y %H:%M:%S"]),
            (["2013-09-23 10:00:00PM", "2013-09-23 10:01:00PM"], []),
            (["2013-09-23T10:00 PM", "2013-09-23T10:01 PM"], []),
            (["23.09.2013 10:00:00 PM", "23.09.2013 10:01:59.5 PM"], []),
            (["23.09.13 10:00 PM", "23.09.13 10:01 PM"], []),
        ]
        for times, options in cases:
            with self.subTest(time=times[0], options=options):
                log = HEAD + "".join(f'"{t}"{ROW}' for t in times)
                code, _, err = run("--csv", "-", *options, stdin=log)
                self.assertEqual(code, 2, err)
                self.assertIn("%p", err)
                # The US form where the slashes leave the month open.
                form = re.findall(r"--time-format(?:, e\.g\.)? '([^']*%p)'", err)[0]
                got, _ = self.periods_of(log, "--time-format", form)
                self.assertEqual(got, ["2013-09-23T22:00:00Z", "2013-09-23T22:01:00Z"])

    def test_a_clock_going_back_names_time_zone_where_the_times_have_no_offset(self):
        back = ["2026-10-25 02:50:00", "2026-10-25 02:10:00"]
        hint = ("(if the log's clock went back an hour, at the end of summer time, the repeated hour is why: give "
                "the log's zone with --time-zone, e.g. --time-zone Europe/Berlin)")
        for name, times, hinted in [("no offset", back, True), ("with offsets", [t + "+01:00" for t in back], False)]:
            with self.subTest(case=name):
                code, _, err = run("--csv", "-", stdin=HEAD + "".join(t + ROW for t in times))
                self.assertEqual(code, 2)
                self.assertIn(f"<stdin>:3: column 1 (time): '{times[1]}' is earlier than the time on the row "
                              "before", err)
                self.assertEqual(hint in err, hinted, err)

    def test_a_log_without_a_time_column_says_why(self):
        log = "timestamp" + HEAD[4:] + "0" + ROW + "60" + ROW
        summary = self.run_with_summary("--csv", self.ws.write("log.csv", log)).summary
        self.assertIn("closest: 'timestamp' (--column time=timestamp)", summary["time_column"])
        summary = self.run_with_summary("--csv", self.ws.path("log.csv"), "--column", "time=timestamp").summary
        self.assertNotIn("time_column", summary)
        self.assertGreater(summary["heat_energy_kwh"], 0)


class Zones(PeriodStarts):
    """--time-zone: a log's local times against Python's zone rules; the repeated and the skipped hour."""

    def test_zone_rules_against_pythons(self):
        if not zone_database():
            self.skipTest("no zone database")
        # Across both changes of 2026 and one far beyond the zone file's transitions (its rule).
        logs = [
            ("both changes", ["2026-03-29 01:59:00", "2026-03-29 03:00:00", "2026-10-25 01:30:00",
                              "2026-10-25 02:30:00", "2026-10-25 02:59:00", "2026-10-25 02:10:00",
                              "2026-10-25 03:00:00", "2061-07-01 12:00:00"]),
            # The repeated 02:00 after the first is the later instant, not a tie with it.
            ("hourly", ["2026-10-25 01:00:00", "2026-10-25 02:00:00", "2026-10-25 02:00:00",
                        "2026-10-25 03:00:00"]),
            ("the same minute twice", ["2026-10-25 01:59:00", "2026-10-25 02:30:00", "2026-10-25 02:30:00"]),
        ]
        for name, local in logs:
            with self.subTest(log=name):
                got, _ = self.periods_of(HEAD + "".join(t + ROW for t in local), "--time-zone", "Europe/Berlin")
                want = [i.strftime("%Y-%m-%dT%H:%M:00Z") for i in berlin_by_the_logs_order(local)]
                self.assertEqual(got, sorted(set(want)))
        code, _, err = run("--csv", "-", "--time-zone", "Europe/Berlin", stdin=HEAD + "2026-03-29 02:30:00" + ROW)
        self.assertEqual(code, 2)
        self.assertIn("'2026-03-29 02:30:00' is in the hour skipped where the clocks go forward", err)

    def test_an_hourly_log_across_the_repeated_hour_has_no_gap(self):
        if not zone_database():
            self.skipTest("no zone database")
        local = ["2026-10-25 01:00:00", "2026-10-25 02:00:00", "2026-10-25 02:00:00", "2026-10-25 03:00:00"]
        summary = self.run_with_summary("--csv", self.ws.write("log.csv", HEAD + "".join(t + ROW for t in local)),
                                        "--time-zone", "Europe/Berlin", "--max-gap", "3600").summary
        self.assertEqual((summary["gaps"], summary["covered_s"]), (0, 3 * 3600))
        self.assertEqual(summary["duration_s"], 3 * 3600)

    def test_a_repeated_hour_placed_by_fractions_and_a_duplicated_row(self):
        if not zone_database():
            self.skipTest("no zone database")
        # Half a second apart in the first hour: the later fraction is still the first hour's.
        got, _ = self.periods_of(HEAD + '"2026-10-25 02:00:00.5"' + ROW + '"2026-10-25 02:00:00.7"' + ROW,
                                 "--time-zone", "Europe/Berlin")
        self.assertEqual(got, ["2026-10-25T00:00:00Z"])
        # A row of the first hour written twice puts the rows after it in the second hour, until the
        # second hour's own rows go back: refused there, never a silent hour.
        local = ["2026-10-25 02:58:00", "2026-10-25 02:58:00", "2026-10-25 02:59:00", "2026-10-25 02:00:00"]
        code, _, err = run("--csv", "-", "--time-zone", "Europe/Berlin", stdin=HEAD + "".join(t + ROW for t in local))
        self.assertEqual(code, 2)
        self.assertIn("<stdin>:5: column 1 (time): '2026-10-25 02:00:00' is earlier than the time on the row before",
                      err)

    def test_a_first_row_in_the_repeated_hour_is_taken_as_the_first_with_a_warning(self):
        if not zone_database():
            self.skipTest("no zone database")
        got, err = self.periods_of(HEAD + "2026-10-25 02:30:00" + ROW + "2026-10-25 02:40:00" + ROW,
                                   "--time-zone", "Europe/Berlin")
        self.assertEqual(got, ["2026-10-25T00:30:00Z", "2026-10-25T00:40:00Z"])
        warning = ("log.csv:2: warning: column 1 (time): '2026-10-25 02:30:00' is in the hour repeated where the "
                   "clocks go back in --time-zone Europe/Berlin, and no row above places it: read as the first of "
                   "its two instants, 2026-10-25T02:30:00+02:00, not 2026-10-25T02:30:00+01:00\n")
        self.assertIn(warning, err)
        self.assertEqual(err.count("warning"), 1, err)
        # A first row before the repeated hour places the rows after it: no warning.
        _, err = self.periods_of(HEAD + "2026-10-25 01:59:00" + ROW + "2026-10-25 02:30:00" + ROW,
                                 "--time-zone", "Europe/Berlin")
        self.assertNotIn("warning", err)

    def test_a_summary_across_a_change_of_clocks_says_which_offset_it_shows(self):
        berlin = ["--time-zone", "Europe/Berlin"]
        cases = [
            # times, options, the last row as shown, the line that says so (None: none)
            (["2026-10-25 02:50:00", "2026-10-25 02:10:00"], berlin, "2026-10-25 03:10:00 UTC+02:00",
             "the first row's offset, UTC+02:00; the log's offsets change (the last row's own is UTC+01:00)"),
            (["2026-03-29T01:50:00+01:00", "2026-03-29T03:10:00+02:00"], [], "2026-03-29 02:10:00 UTC+01:00",
             "the first row's offset, UTC+01:00; the log's offsets change (the last row's own is UTC+02:00)"),
            (["2026-10-25 01:50:00", "2026-10-25 02:10:00"], berlin, "2026-10-25 02:10:00 UTC+02:00", None),
        ]
        for times, options, last, said in cases:
            with self.subTest(times=times):
                code, _, err = run("--csv", "-", "--max-gap", "0", *options,
                                   stdin=HEAD + "".join(t + ROW for t in times))
                self.assertEqual(code, 0, err)
                self.assertIn("  last row                    " + last + "\n", err)
                if said:
                    self.assertIn("  times shown at              " + said + "\n", err)
                else:
                    self.assertNotIn("times shown at", err)

    def test_lord_howes_half_hour_is_named_as_long_as_it_is(self):
        # Australia/Lord_Howe changes its clocks by 30 minutes (+10:30 to +11:00): never "the hour".
        if not zone_database() or not os.path.exists("/usr/share/zoneinfo/Australia/Lord_Howe"):
            self.skipTest("no zone database")
        zone = ["--time-zone", "Australia/Lord_Howe"]
        code, _, err = run("--csv", "-", *zone, stdin=HEAD + "2026-10-04 02:15:00" + ROW)
        self.assertEqual(code, 2)
        self.assertIn("'2026-10-04 02:15:00' is in the 30 minutes skipped where the clocks go forward", err)
        got, err = self.periods_of(HEAD + "2026-04-05 01:45:00" + ROW, *zone)
        self.assertEqual(got, ["2026-04-04T14:45:00Z"])  # the first instant, +11:00
        self.assertIn("'2026-04-05 01:45:00' is in the 30 minutes repeated where the clocks go back in --time-zone "
                      "Australia/Lord_Howe, and no row above places it: read as the first of its two instants, "
                      "2026-04-05T01:45:00+11:00, not 2026-04-05T01:45:00+10:30", err)

    def test_zone_refusals(self):
        code, _, err = run("--csv", "-", "--time-zone", "Mars/Olympus", stdin=HEAD)
        self.assertEqual(code, 2)
        self.assertIn("option '--time-zone': value 'Mars/Olympus'", err)
        self.assertIn("is not a zone of the time zone database", err)
        code, _, err = run("--csv", "-", "--time-zone", "../etc/passwd", stdin=HEAD)
        self.assertEqual(code, 2)
        self.assertIn("is not a zone name such as Europe/Berlin", err)

    def test_a_damaged_zone_file_is_refused(self):
        if not zone_database():
            self.skipTest("no zone database")
        with open("/usr/share/zoneinfo/Europe/Berlin", "rb") as f:
            good = f.read()
        body = good[:good.rindex(b"\n", 0, len(good) - 1) + 1]  # the footer rule after it
        beyond = "has a UTC offset in its rule beyond the 25 hours a zone may have"
        cases = [("Cut", good[:60], "is not a valid zone file"),
                 ("Huge", good[:32] + b"\xff\xff\xff\xff" + good[36:], "is not a valid zone file"),
                 ("Text", b"Europe/Berlin\n", "is not a compiled zone file"),
                 # Hostile footers (more in time_zone_test.cpp): hours beyond any integer, and an offset
                 # whose daylight hour overflows 32 bits.
                 ("HugeHour", body + b"AAA-99999999999999999999\n", beyond),
                 ("HugeDaylight", body + b"AAA-596523BBB,M3.5.0,M10.5.0\n", beyond)]
        if os.path.exists("/usr/share/zoneinfo/right/Europe/Berlin"):
            with open("/usr/share/zoneinfo/right/Europe/Berlin", "rb") as f:
                cases.append(("right/Europe/Berlin", f.read(), "is a zone whose clock counts leap seconds, which "
                              "a log's clock does not: give --time-zone Europe/Berlin, the same zone without them"))
        for name, data, why in cases:
            with self.subTest(file=name):
                self.ws.write(f"zones/{name}", data)
                code, _, err = run("--csv", "-", "--time-zone", name, stdin=HEAD,
                                   env=dict(os.environ, TZDIR=self.ws.path("zones")))
                self.assertEqual(code, 2)
                self.assertIn(f"value '{name}' {why} ({self.ws.path('zones')}/{name})", err)


class Window(harness.ToolTest):
    """--from and --to read against the log's times: in its form, on its clock, in its zone; refused, in the one
    shape of an option error, where they cannot be. What the window keeps and counts: accounting/run_test.py."""

    def test_the_window_against_the_log_and_itself(self):
        iso = self.ws.write("iso.csv", HEAD + "2026-03-14T10:00:00Z,7,30,1850,400,9\n"
                                       "2026-03-14T10:00:10Z,7,31,1850,400,9\n")
        seconds = self.ws.write("run.csv", HEAD + "0,7,30,1850,400,9\n10,7,31,1850,400,9\n")
        ms = self.ws.write("ms.csv", HEAD.replace("time", "time [ms]", 1) +
                           "0,7,30,1850,400,9\n10000,7,31,1850,400,9\n")
        dotted = self.ws.write("dotted.csv", HEAD + "14.03.2026 10:00,7,30,1850,400,9\n")
        us = harness.fixture_log("us-dates.csv")
        for args, message in [
                (["--csv", ms, "--from", "2026-03-14T10:00:00Z"],
                 "option '--from': value '2026-03-14T10:00:00Z' is not a number in ms like the first row's"),
                (["--csv", dotted, "--from", "14.03.2026 10:00:05", "--to", "14.03.2026 10:00"],
                 "option '--from': value '14.03.2026 10:00:05' is later than the --to value '14.03.2026 10:00'"),
                # In the log's --time-format form, wherever that option stands.
                (["--csv", us, "--from", "09/23/2013 10:01:00 PM", "--to", "09/23/2013 10:00:30 PM",
                  "--time-format", "%m/%d/%Y %I:%M:%S %p"],
                 "option '--from': value '09/23/2013 10:01:00 PM' is later than the --to value "
                 "'09/23/2013 10:00:30 PM'"),
                (["--csv", us, "--time-format", "%m/%d/%Y %I:%M:%S %p", "--from", "23.09.2013 22:01"],
                 "option '--from': value '23.09.2013 22:01' is not in the --time-format form, nor an ISO 8601 "
                 "date and time"),
                (["--csv", iso, "--from", "10"],
                 "option '--from': value '10' is not an ISO 8601 date and time like the first row's"),
                (["--csv", iso, "--to", "15", "--output", "-"],
                 "option '--to': value '15' is not an ISO 8601 date and time like the first row's"),
                (["--csv", seconds, "--from", "2026-03-14T10:00:00Z"],
                 "option '--from': value '2026-03-14T10:00:00Z' is not in seconds like the first row's"),
                (["--csv", seconds, "--from", "30", "--to", "10"],
                 "option '--from': value '30' is later than the --to value '10'"),
                (["--csv", seconds, "--from", "nan"],  # else a window of no row, rated silently
                 "option '--from': value 'nan' is not a time (a number of seconds, or a date and time)"),
                (["--csv", seconds, "--to", " NaN"],
                 "option '--to': value ' NaN' is not a time (a number of seconds, or a date and time)"),
                (["--csv", iso, "--from", "2026-03-14T10:00:05Z", "--to", "2026-03-14T11:00:04+01:00"],
                 "option '--from': value '2026-03-14T10:00:05Z' is later than the --to value "
                 "'2026-03-14T11:00:04+01:00'"),
                (["--csv", seconds, "--from", "0", "--to", "2026-03-14T10:00:00Z"],
                 "option '--to': value '2026-03-14T10:00:00Z' is not in the time form of the --from value '0' "
                 "(seconds)")]:
            with self.subTest(args=args[2:]):
                self.assert_option_error(args, message)
        # A first row whose time cannot be read is the log's error, not the option's: the header is kept.
        code, out, err = run("--csv", "-", "--from", "10", stdin=(HEAD + "soon,7,30,1850,400,9\n").encode())
        self.assertEqual(code, 2, err)
        self.assertEqual(out.replace("\r\n", "\n"), HEAD.rstrip("\n") +
                         ",density,cp,mass_flow,heat_power,electrical_power,cop\n")
        self.assertNotIn(harness.HINT, err)

    def test_from_and_to_in_the_logs_time_format(self):
        us = harness.fixture_log("us-dates.csv")
        for bounds, rows in [(["--from", "09/23/2013 10:01:00 PM"], 1), (["--to", "09/23/2013 10:00:59 PM"], 1),
                             (["--from", "2013-09-23T22:00:00Z", "--to", "09/23/2013 10:01:00 PM"], 2)]:
            with self.subTest(bounds=bounds):
                done = self.run_with_summary("--csv", us, *bounds, "--time-format", "%m/%d/%Y %I:%M:%S %p")
                self.assertEqual(done.summary["rows"], rows)

    def test_from_without_an_offset_is_on_the_logs_clock(self):
        # The log at +01:00: --from 09:30:10 is 08:30:10 UTC, its second row (it was read as UTC: no row).
        log = HEAD + "".join(f"2026-03-14T09:30:{s:02d}+01:00{ROW}" for s in (0, 10, 20))
        summary = self.run_with_summary("--csv", self.ws.write("log.csv", log), "--from", "2026-03-14T09:30:10").summary
        self.assertEqual(summary["rows"], 2)
        self.assertEqual(summary["window"]["from_utc"], "2026-03-14T08:30:10Z")
        code, _, err = run("--csv", self.ws.path("log.csv"), "--from", "2026-03-14T09:30:10")
        self.assertIn("  window from (UTC)           2026-03-14T08:30:10Z\n", err)
        self.assertIn("  window from (log's clock)   2026-03-14 09:30:10 UTC+01:00\n", err)

    def test_a_bound_in_the_repeated_hour_is_refused_naming_both_offsets(self):
        if not zone_database():
            self.skipTest("no zone database")
        log = self.ws.write("log.csv", HEAD + "".join(f"2026-10-25T{t}Z{ROW}" for t in ("00:30:00", "01:30:00")))
        for option, value, first, second in [
                ("--from", "2026-10-25 02:35:00", "2026-10-25T02:35:00+02:00", "2026-10-25T02:35:00+01:00"),
                ("--to", "2026-10-25 02:30", "2026-10-25T02:30:00+02:00", "2026-10-25T02:30:00+01:00"),
                ("--from", "2026-10-25T02:30:00.25", "2026-10-25T02:30:00.25+02:00", "2026-10-25T02:30:00.25+01:00")]:
            with self.subTest(option=option, value=value):
                code, out, err = run("--csv", log, "--time-zone", "Europe/Berlin", option, value)
                self.assertEqual(code, 2)
                self.assertEqual(out, "")
                self.assertIn(f"option '{option}': value '{value}' is in the hour repeated where the clocks go back "
                              f"in --time-zone Europe/Berlin, so it is two instants: give the one meant with its "
                              f"offset, {option} {first} (the first) or {option} {second} (the second)", err)
        # Either offset, as the message gives it, settles it.
        for value, rows in [("2026-10-25T02:35:00+02:00", 1), ("2026-10-25T02:25:00+02:00", 2)]:
            done = self.run_with_summary("--csv", log, "--time-zone", "Europe/Berlin", "--from", value)
            self.assertEqual(done.summary["rows"], rows)


if __name__ == "__main__":
    harness.main()
