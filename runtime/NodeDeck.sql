-- Decoder-box database: subtitles (dp_output_osd) and banners
-- (dp_output_osd_mark) of every box, one row per (id, ip). The program only
-- reads and writes rows; the build creates the tables.
-- Saving replaces a row by deleting (id, ip) and inserting again, so no
-- uniqueness is declared here: a constraint could only make that insert fail.

CREATE TABLE IF NOT EXISTS dp_output_osd (
    id        INTEGER NOT NULL,
    content   TEXT,
    x         INTEGER,
    y         INTEGER,
    font_size INTEGER,
    font_id   INTEGER,
    color     TEXT,
    bg_color  TEXT,
    action    INTEGER,
    direction INTEGER,
    status    INTEGER,
    speed     INTEGER,
    width     INTEGER,
    height    INTEGER,
    opacity   INTEGER,
    bold      INTEGER,
    ip        TEXT,
    h_align   INTEGER,
    v_align   INTEGER
);
CREATE INDEX IF NOT EXISTS dp_output_osd_ip_id ON dp_output_osd (ip, id);

CREATE TABLE IF NOT EXISTS dp_output_osd_mark (
    id          INTEGER NOT NULL,
    content     TEXT,
    x           INTEGER,
    y           INTEGER,
    font_size   INTEGER,
    font_id     INTEGER,
    color       TEXT,
    bg_color    TEXT,
    action      INTEGER,
    direction   INTEGER,
    status      INTEGER,
    speed       INTEGER,
    width       INTEGER,
    height      INTEGER,
    ip          TEXT,
    opacity     INTEGER,
    time_offset INTEGER,
    week        INTEGER,
    h_align     INTEGER,
    v_align     INTEGER
);
CREATE INDEX IF NOT EXISTS dp_output_osd_mark_ip_id ON dp_output_osd_mark (ip, id);
