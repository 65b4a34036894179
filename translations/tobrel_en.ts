<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Catalog</name>
    <message>
        <source>%1 はカタログのデータベースではありません。</source>
        <translation>%1 is not a catalogue database.</translation>
    </message>
    <message>
        <source>データベースに接続できません。</source>
        <translation>Cannot connect to the database.</translation>
    </message>
    <message>
        <source>この操作はサーバーのカタログではできません。</source>
        <translation>This cannot be done on a server catalogue.</translation>
    </message>
    <message>
        <source>この操作はサーバーのカタログでだけできます。</source>
        <translation>This can only be done on a server catalogue.</translation>
    </message>
</context>
<context>
    <name>CatalogueChoice</name>
    <message>
        <source>サーバーのアドレスを入力してください。</source>
        <translation>Enter the server&apos;s address.</translation>
    </message>
    <message>
        <source>サーバーのアドレスは postgresql:// で始めてください（例: postgresql://利用者@ホスト:5432/データベース）。</source>
        <translation>A server&apos;s address begins with postgresql:// (for example postgresql://user@host:5432/database).</translation>
    </message>
    <message>
        <source>パスワードを含むアドレスは保存できません。アドレスからパスワードを除き、パスワードは ~/.pgpass か環境変数 PGPASSWORD に置いてください。</source>
        <translation>An address holding a password is not saved. Take the password out of the address and keep it in ~/.pgpass or in the environment variable PGPASSWORD.</translation>
    </message>
</context>
<context>
    <name>CatalogueDialog</name>
    <message>
        <source>カタログの場所</source>
        <translation>Catalogue Location</translation>
    </message>
    <message>
        <source>このコンピューターのファイル</source>
        <translation>The file on this computer</translation>
    </message>
    <message>
        <source>PostgreSQL サーバー</source>
        <translation>PostgreSQL server</translation>
    </message>
    <message>
        <source>アドレス:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>使用中: %1</source>
        <translation>In use: %1</translation>
    </message>
    <message>
        <source>パスワードはアドレスに書かず、~/.pgpass か
環境変数 PGPASSWORD に置いてください。
変更は次回の起動から使われます。</source>
        <translation>Keep the password out of the address: in ~/.pgpass
or in the environment variable PGPASSWORD.
A change is used from the next start.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>キーワードがありません。</source>
        <translation>No keyword given.</translation>
    </message>
    <message>
        <source>出力する表の名前がありません。</source>
        <translation>No name of a table to export given.</translation>
    </message>
    <message>
        <source>削除するHDDの名前がありません。</source>
        <translation>No name of an HDD to delete given.</translation>
    </message>
    <message>
        <source>テーブル %1 が見つかりません。</source>
        <translation>Table %1 not found.</translation>
    </message>
    <message>
        <source>
使い方は Tobrel --help で表示します。</source>
        <translation>
Run Tobrel --help for usage.</translation>
    </message>
    <message>
        <source>--%1 の値がありません。</source>
        <translation>No value for --%1.</translation>
    </message>
    <message>
        <source>知らないオプションです: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>知らないコマンドです: %1</source>
        <translation>Unknown command: %1</translation>
    </message>
    <message>
        <source>コマンドがありません。</source>
        <translation>No command given.</translation>
    </message>
    <message>
        <source>余分な引数があります: %1</source>
        <translation>Extra arguments: %1</translation>
    </message>
    <message>
        <source>
ウィンドウ（または別のコマンド）を終えてから実行してください。</source>
        <translation>
Close the window (or the other command) and try again.</translation>
    </message>
    <message>
        <source>カタログ %1 がありません。</source>
        <translation>There is no catalogue %1.</translation>
    </message>
    <message>
        <source>%1 を開けません: %2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>標準出力に書き込めませんでした。</source>
        <translation>Could not write to standard output.</translation>
    </message>
    <message>
        <source>キーワードが空です。</source>
        <translation>The keyword is empty.</translation>
    </message>
    <message>
        <source>--disk と --all は一緒に使えません。</source>
        <translation>--disk and --all cannot be used together.</translation>
    </message>
    <message>
        <source>--limit には 0 以上の整数を指定してください。</source>
        <translation>--limit needs a whole number of 0 or more.</translation>
    </message>
    <message>
        <source>検索がキャンセルされました</source>
        <translation>The search was cancelled</translation>
    </message>
    <message>
        <source>合計 %1 件
</source>
        <translation>Total: %1
</translation>
    </message>
    <message>
        <source>--output のファイル名が空です。</source>
        <translation>The file name of --output is empty.</translation>
    </message>
    <message>
        <source>標準出力に書き込めません。</source>
        <translation>Cannot write to standard output.</translation>
    </message>
    <message>
        <source>「%1」はHDDの表ではありません。</source>
        <translation>&quot;%1&quot; is not an HDD&apos;s table.</translation>
    </message>
    <message>
        <source>%1 を削除しました。</source>
        <translation>Deleted %1.</translation>
    </message>
    <message>
        <source>--name でHDDの名前を指定してください。</source>
        <translation>Give the HDD&apos;s name with --name.</translation>
    </message>
    <message>
        <source>--folder か --drive のどちらか一つを指定してください。</source>
        <translation>Give exactly one of --folder and --drive.</translation>
    </message>
    <message>
        <source>フォルダー %1 がありません。</source>
        <translation>There is no folder %1.</translation>
    </message>
    <message>
        <source>%1 はマウントされたボリュームのルートではありません。</source>
        <translation>%1 is not the root of a mounted volume.</translation>
    </message>
    <message>
        <source>  %1（%2）</source>
        <translation>  %1 (%2)</translation>
    </message>
    <message>
        <source>検索用の索引を作成中...</source>
        <translation>Building the search index...</translation>
    </message>
    <message>
        <source>索引の作成を中断しました。次の検索で作り直します。</source>
        <translation>Building the index was interrupted. The next search rebuilds it.</translation>
    </message>
    <message>
        <source>索引を作れませんでした。次の検索で作り直します。
</source>
        <translation>Could not build the index. The next search rebuilds it.
</translation>
    </message>
    <message>
        <source>コピーするHDDの名前がありません。</source>
        <translation>No name of an HDD to copy given.</translation>
    </message>
    <message>
        <source>--to でコピー先のカタログを指定してください。</source>
        <translation>Give the catalogue to copy to with --to.</translation>
    </message>
    <message>
        <source>コピー元とコピー先が同じカタログです。</source>
        <translation>The source and the target are the same catalogue.</translation>
    </message>
    <message>
        <source>使い方:
  Tobrel [--catalogue カタログ]
      ウィンドウを開きます。
  Tobrel scan --name 名前 (--folder フォルダー | --drive ルート) [--filter &apos;*.*&apos;]
              [--append] [--yes]
      フォルダーかドライブ（マウントされたボリュームのルート）のファイルを調べて、
      HDDとして登録します。ウィンドウの自動登録と同じ表ができます。
      登録済みの名前は、--append で追加登録、--yes で置き換えます。
  Tobrel list
      登録したHDDを、ファイル数とディスク情報とともに一覧します。
  Tobrel search キーワード [--disk 名前 | --all] [--limit N]
      パスにキーワードを含むファイルを表示し（最大 N 件）、最後の行に件数を出します。
      --disk がなければ全HDDを検索します。
  Tobrel export 名前|AllHDDSearch [--output ファイル]
      表をCSV（UTF-8、RFC 4180、改行 CRLF）で出力します。--output がなければ標準出力へ。
  Tobrel delete 名前 [--yes]
      HDDの表を削除します。
  Tobrel copy 名前 --to カタログ [--from カタログ] [--yes]
      HDDを、記録とディスク情報ごと別のカタログへコピーします（--from がなければ
      --catalogue のカタログから）。コピー先の同じ名前のHDDは --yes で置き換えます。

共通のオプション:
  --catalogue カタログ  使うカタログ（既定はウィンドウの「カタログの場所」で選んだもの、
                        なければ Vinmark.mdb）
  --help                この説明

カタログ: ファイルのパスか、サーバーのアドレス
      postgresql://利用者@ホスト:ポート/データベース（パスワードは ~/.pgpass か
      PGPASSWORD から）。
確認: 置き換えや削除の確認は、--yes があれば「はい」、端末からなら問い合わせ、
      それ以外は「いいえ」です。Ctrl+C はキャンセルです。
終了コード: 0 完了、1 失敗・キャンセル・中止、2 使い方の誤り
</source>
        <translation>Usage:
  Tobrel [--catalogue CATALOGUE]
      Opens the window.
  Tobrel scan --name NAME (--folder FOLDER | --drive ROOT) [--filter &apos;*.*&apos;]
              [--append] [--yes]
      Reads the files of a folder or a drive (the root of a mounted volume)
      and registers them as an HDD: the same table the window&apos;s Auto Registration makes.
      For a name already registered, --append adds to it and --yes replaces it.
  Tobrel list
      Lists the registered HDDs with their file counts and disk information.
  Tobrel search KEYWORD [--disk NAME | --all] [--limit N]
      Shows the files whose path contains the keyword (at most N) and their count on the last line.
      Without --disk, every HDD is searched.
  Tobrel export NAME|AllHDDSearch [--output FILE]
      Writes a table as CSV (UTF-8, RFC 4180, CRLF line ends); without --output to standard output.
  Tobrel delete NAME [--yes]
      Deletes an HDD&apos;s table.
  Tobrel copy NAME --to CATALOGUE [--from CATALOGUE] [--yes]
      Copies an HDD with its records and disk information to another catalogue (without
      --from, from the --catalogue one). --yes replaces an HDD of that name there.

Common options:
  --catalogue CATALOGUE  the catalogue to use (default: the one chosen in the window&apos;s
                         &quot;Catalogue Location&quot;, else Vinmark.mdb)
  --help                 this help

Catalogue: a file&apos;s path, or a server&apos;s address
      postgresql://USER@HOST:PORT/DATABASE (the password from ~/.pgpass or
      PGPASSWORD).
Confirmation: replacing or deleting is answered &quot;Yes&quot; with --yes, asked when run
      from a terminal, and &quot;No&quot; otherwise. Ctrl+C cancels.
Exit codes: 0 done, 1 failed, cancelled or refused, 2 wrong usage
</translation>
    </message>
</context>
<context>
    <name>CsvExport</name>
    <message>
        <source> CSV出力中断：... Errusped Time(sec) = </source>
        <translation> CSV export stopped: ... Elapsed time (sec) = </translation>
    </message>
    <message>
        <source>テーブル名 &quot;%1&quot; は使えません。</source>
        <translation>The table name &quot;%1&quot; cannot be used.</translation>
    </message>
    <message>
        <source>テーブル %1 が見つかりません。</source>
        <translation>Table %1 not found.</translation>
    </message>
    <message>
        <source>列 %1 がテーブル %2 にありません。</source>
        <translation>Column %1 is not in table %2.</translation>
    </message>
    <message>
        <source>CSV出力中....</source>
        <translation>Exporting CSV....</translation>
    </message>
    <message>
        <source>CSVファイル %1 を作れません。フォルダーに書き込めるか確かめてください。
（%2）</source>
        <translation>Cannot create the CSV file %1. Check that the folder is writable.
(%2)</translation>
    </message>
    <message>
        <source>CSVファイル %1 に書き込めませんでした。ディスクの空きを確かめてください。
（%2）</source>
        <translation>Could not write the CSV file %1. Check the free space on the disk.
(%2)</translation>
    </message>
    <message>
        <source>CSV出力がキャンセルされました</source>
        <translation>The CSV export was cancelled</translation>
    </message>
    <message>
        <source> CSV出力終了：... Errusped Time(sec) = </source>
        <translation> CSV export finished: ... Elapsed time (sec) = </translation>
    </message>
    <message>
        <source>CSV出力が終了しました（%1件）</source>
        <translation>The CSV export finished (%1 rows)</translation>
    </message>
    <message>
        <source>CSVを書き出せませんでした。
（%1）</source>
        <translation>Could not write the CSV.
(%1)</translation>
    </message>
</context>
<context>
    <name>DBNavigator</name>
    <message>
        <source>先頭</source>
        <translation>First</translation>
    </message>
    <message>
        <source>前へ</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>次へ</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>最後</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>挿入</source>
        <translation>Insert</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>編集</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>再表示</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>このレコードを削除しますか？</source>
        <translation>Delete this record?</translation>
    </message>
    <message>
        <source>検索する文字列:</source>
        <translation>Text to find:</translation>
    </message>
    <message>
        <source>見つかりません: </source>
        <translation>Not found: </translation>
    </message>
</context>
<context>
    <name>DbError</name>
    <message>
        <source>カタログが他のプログラムに使われているため、今は読み書きできません。そのプログラムを終えるか、少し待ってからもう一度操作してください。</source>
        <translation>The catalogue is in use by another program and cannot be read or written now. Close that program or wait a moment, then try again.</translation>
    </message>
    <message>
        <source>カタログに書き込めません（読み取り専用です）。カタログのファイルとそのフォルダーに書き込めるか確かめてください。</source>
        <translation>Cannot write to the catalogue (it is read-only). Check that the catalogue file and its folder are writable.</translation>
    </message>
    <message>
        <source>ディスクの空きが足りないため、カタログに書き込めません。空きを作ってから、もう一度操作してください。</source>
        <translation>The disk is too full to write to the catalogue. Free some space, then try again.</translation>
    </message>
    <message>
        <source>カタログのファイルを読み書きできませんでした（入出力エラー）。ディスクの接続と状態を確かめてから、もう一度操作してください。</source>
        <translation>Could not read or write the catalogue file (input/output error). Check the disk&apos;s connection and state, then try again.</translation>
    </message>
    <message>
        <source>カタログのファイルが壊れているか、データベースではありません。控えがあれば、それと入れ替えてください。</source>
        <translation>The catalogue file is damaged or is not a database. If you have a backup, put it in its place.</translation>
    </message>
    <message>
        <source>カタログのファイルを開けません。ファイルとフォルダーがあり、読み書きできるか確かめてください。</source>
        <translation>Cannot open the catalogue file. Check that the file and its folder exist and can be read and written.</translation>
    </message>
    <message>
        <source>カタログへのこの操作は許可されていません。</source>
        <translation>This operation on the catalogue is not permitted.</translation>
    </message>
    <message>
        <source>メモリが足りません。他のプログラムを終えてから、もう一度操作してください。</source>
        <translation>Out of memory. Close other programs, then try again.</translation>
    </message>
    <message>
        <source>扱うデータが大きすぎます。</source>
        <translation>The data is too large.</translation>
    </message>
    <message>
        <source>同じIDのレコードが既にあるなど、表の決まりに合わないため書き込めません。</source>
        <translation>Cannot write: it breaks a rule of the table (for example, a record with the same ID already exists).</translation>
    </message>
    <message>
        <source>データベースの処理が中断されました。</source>
        <translation>The database operation was interrupted.</translation>
    </message>
    <message>
        <source>カタログの表が他のプログラムに変えられました。もう一度操作してください。</source>
        <translation>Another program changed the catalogue&apos;s tables. Please try again.</translation>
    </message>
    <message>
        <source>検索キーワードが長すぎます。短くしてから、もう一度検索してください。</source>
        <translation>The search keyword is too long. Shorten it and search again.</translation>
    </message>
    <message>
        <source>表が見つかりません。</source>
        <translation>Table not found.</translation>
    </message>
    <message>
        <source>表に必要な列がありません。</source>
        <translation>The table lacks a column it needs.</translation>
    </message>
    <message>
        <source>データベースの操作に失敗しました。</source>
        <translation>The database operation failed.</translation>
    </message>
    <message>
        <source>データベースでエラーが発生しました。</source>
        <translation>A database error occurred.</translation>
    </message>
    <message>
        <source>予期しないエラーが発生しました。</source>
        <translation>An unexpected error occurred.</translation>
    </message>
    <message>
        <source>カタログのサーバーとの接続が切れました。ネットワークとサーバーを確かめてから、もう一度操作してください。</source>
        <translation>The connection to the catalogue&apos;s server was lost. Check the network and the server, then try again.</translation>
    </message>
    <message>
        <source>カタログのサーバーにログインできません。利用者名とパスワード（~/.pgpass または PGPASSWORD）を確かめてください。</source>
        <translation>Cannot log in to the catalogue&apos;s server. Check the user name and the password (~/.pgpass or PGPASSWORD).</translation>
    </message>
    <message>
        <source>カタログのサーバーが処理を止めました（停止または再起動）。サーバーを確かめてから、もう一度操作してください。</source>
        <translation>The catalogue&apos;s server stopped the work (shut down or restarted). Check the server, then try again.</translation>
    </message>
    <message>
        <source>同じ名前の表が既にあります。</source>
        <translation>A table of that name exists already.</translation>
    </message>
</context>
<context>
    <name>DiscardedTables</name>
    <message>
        <source>%1 は表ではありません。</source>
        <translation>%1 is not a table.</translation>
    </message>
</context>
<context>
    <name>DiskCopy</name>
    <message>
        <source> コピー中断：... Errusped Time(sec) = </source>
        <translation> Copy stopped: ... Elapsed time (sec) = </translation>
    </message>
    <message>
        <source>「%1」はHDDの表ではありません。</source>
        <translation>&quot;%1&quot; is not an HDD&apos;s table.</translation>
    </message>
    <message>
        <source>コピー元とコピー先が同じカタログです。</source>
        <translation>The source and the target are the same catalogue.</translation>
    </message>
    <message>
        <source>テーブル %1 が見つかりません。</source>
        <translation>Table %1 not found.</translation>
    </message>
    <message>
        <source>「%1」はサーバーのカタログには長すぎる名前です（UTF-8で%2バイトまで）。</source>
        <translation>&quot;%1&quot; is too long a name for a server catalogue (at most %2 bytes in UTF-8).</translation>
    </message>
    <message>
        <source>コピー中....</source>
        <translation>Copying....</translation>
    </message>
    <message>
        <source>コピー中にエラーが発生しました。
%1
コピー先のカタログは元のままです。</source>
        <translation>An error occurred while copying.
%1
The target catalogue is as it was.</translation>
    </message>
    <message>
        <source> コピー終了：... Errusped Time(sec) = </source>
        <translation> Copy finished: ... Elapsed time (sec) = </translation>
    </message>
    <message>
        <source>「%1」をコピーしました（%2件）</source>
        <translation>&quot;%1&quot; was copied (%2 rows)</translation>
    </message>
    <message>
        <source>HDDのコピーがキャンセルされました</source>
        <translation>The HDD copy was cancelled</translation>
    </message>
</context>
<context>
    <name>DiskFactsText</name>
    <message>
        <source>なし</source>
        <translation>none</translation>
    </message>
    <message>
        <source>接続中（%1）</source>
        <translation>connected (%1)</translation>
    </message>
    <message>
        <source>未接続</source>
        <translation>not connected</translation>
    </message>
    <message>
        <source>接続は不明</source>
        <translation>connection unknown</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>エラー</source>
        <translation>error</translation>
    </message>
    <message>
        <source>終わっていません</source>
        <translation>not finished</translation>
    </message>
    <message>
        <source>以前の登録が途中まで</source>
        <translation>an earlier registration stopped part way</translation>
    </message>
    <message>
        <source>登録は途中まで（%1）</source>
        <translation>registered in part (%1)</translation>
    </message>
    <message>
        <source>ディスク情報: </source>
        <translation>Disk information: </translation>
    </message>
    <message>
        <source>ラベル %1、%2</source>
        <translation>label %1, %2</translation>
    </message>
    <message>
        <source>、</source>
        <extracomment>Before the note on a partial registration.</extracomment>
        <translation>, </translation>
    </message>
    <message>
        <source>ディスク情報: %1（この機能より前に登録されたディスク）</source>
        <translation>Disk information: %1 (a disk registered before this feature)</translation>
    </message>
    <message>
        <source>ラベル: </source>
        <translation>Label: </translation>
    </message>
    <message>
        <source>ファイルシステムID: </source>
        <translation>File system ID: </translation>
    </message>
    <message>
        <source>ファイルシステム: </source>
        <translation>File system: </translation>
    </message>
    <message>
        <source>容量: %1（空き %2）</source>
        <translation>Capacity: %1 (%2 free)</translation>
    </message>
    <message>
        <source>登録元: %1（%2）</source>
        <translation>Registered from: %1 (%2)</translation>
    </message>
    <message>
        <source>フィルター: </source>
        <translation>Filter: </translation>
    </message>
    <message>
        <source>登録日時: </source>
        <translation>Registered: </translation>
    </message>
    <message>
        <source>最後の登録: </source>
        <translation>Last registration: </translation>
    </message>
    <message>
        <source>ファイル数: %1（合計 %2）</source>
        <translation>Files: %1 (%2 in all)</translation>
    </message>
    <message>
        <source>登録: </source>
        <translation>Registration: </translation>
    </message>
    <message>
        <source>完了</source>
        <translation>complete</translation>
    </message>
    <message>
        <source>接続: </source>
        <translation>Connection: </translation>
    </message>
    <message>
        <source>登録したバージョン: </source>
        <translation>Registered with version: </translation>
    </message>
    <message>
        <source>ディスク「%1」（ラベル %2、UUID %3）を接続してください。</source>
        <translation>Please connect the disk &quot;%1&quot; (label %2, UUID %3).</translation>
    </message>
    <message>
        <source>不明</source>
        <translation>unknown</translation>
    </message>
</context>
<context>
    <name>DiskNameCheck</name>
    <message>
        <source>空白</source>
        <translation>space</translation>
    </message>
    <message>
        <source>全角空白</source>
        <translation>full-width space</translation>
    </message>
    <message>
        <source>タブ</source>
        <translation>tab</translation>
    </message>
    <message>
        <source>見えない文字（U+%1）</source>
        <translation>invisible character (U+%1)</translation>
    </message>
    <message>
        <source>「%1」</source>
        <translation>&quot;%1&quot;</translation>
    </message>
    <message>
        <source>HDDの名前を入力してください。</source>
        <translation>Please enter the HDD&apos;s name.</translation>
    </message>
    <message>
        <source>HDDの名前に使えない文字があります：</source>
        <extracomment>Separates the listed characters.</extracomment>
        <translation>The HDD&apos;s name contains characters that cannot be used: </translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>数字で始まる名前は使えません</source>
        <translation>A name cannot start with a digit</translation>
    </message>
    <message>
        <source>HDDの名前が長すぎます：%1文字（%2文字まで）</source>
        <translation>The HDD&apos;s name is too long: %1 characters (at most %2)</translation>
    </message>
    <message>
        <source>SQLの予約語は使えません</source>
        <translation>SQL reserved words cannot be used</translation>
    </message>
    <message>
        <source>「sqlite_」で始まる名前は使えません（データベースが使う名前です）</source>
        <translation>A name cannot start with &quot;sqlite_&quot; (the database uses such names)</translation>
    </message>
    <message>
        <source>フォルダー分析の表</source>
        <translation>folder analysis table</translation>
    </message>
    <message>
        <source>機種の表</source>
        <translation>model table</translation>
    </message>
    <message>
        <source>全HDD検索の結果の表</source>
        <translation>all-HDD search result table</translation>
    </message>
    <message>
        <source>「%1」を含む名前は使えません（大文字・小文字を問いません）：%2の名前に使う語なので、HDDの表と区別できません</source>
        <translation>A name cannot contain &quot;%1&quot; (in any letter case): the word names a %2, which could not be told apart from an HDD&apos;s table</translation>
    </message>
    <message>
        <source>「%1」は既に登録されています。置き換えますか？</source>
        <translation>&quot;%1&quot; is already registered. Replace it?</translation>
    </message>
    <message>
        <source>HDDの名前が長すぎます：%1バイト（サーバーのカタログでは、UTF-8で%2バイトまで。漢字・かなは1文字3バイト）</source>
        <translation>The HDD&apos;s name is too long: %1 bytes (on a catalogue on a server at most %2 bytes in UTF-8; a kanji or kana takes 3)</translation>
    </message>
</context>
<context>
    <name>DiskRowSource</name>
    <message>
        <source>サーバーから読んだ行の形が正しくありません。</source>
        <translation>A row read from the server is malformed.</translation>
    </message>
</context>
<context>
    <name>DiskTables</name>
    <message>
        <source>を削除します。よろしいですか？</source>
        <translation> will be deleted. Are you sure?</translation>
    </message>
    <message>
        <source> は、テーブルリストにありません。</source>
        <translation> is not in the table list.</translation>
    </message>
    <message>
        <source>テーブルの削除に失敗しました．</source>
        <translation>Could not delete the table.</translation>
    </message>
</context>
<context>
    <name>FileOpener</name>
    <message>
        <source>：
</source>
        <extracomment>Between &quot;file not found&quot; and the file&apos;s path.</extracomment>
        <translation>:
</translation>
    </message>
    <message>
        <source>
ディスクが接続されているか、「実際に接続しているドライブ」の選択を確かめてください。</source>
        <translation>
Check that the disk is connected and that &quot;Connected drive&quot; is right.</translation>
    </message>
    <message>
        <source>ファイルを開けません：
</source>
        <translation>Cannot open the file:
</translation>
    </message>
    <message>
        <source>。</source>
        <extracomment>Ends the sentence &quot;file not found&quot;.</extracomment>
        <translation>.</translation>
    </message>
    <message>
        <source>ファイルを開くプログラムが失敗しました。</source>
        <translation>The program that opens the file failed.</translation>
    </message>
    <message>
        <source>ファイルを読む権限がありません。</source>
        <translation>No permission to read the file.</translation>
    </message>
    <message>
        <source>ファイルを開くプログラムが異常終了しました（終了コード %1）。</source>
        <translation>The program that opens the file ended abnormally (exit code %1).</translation>
    </message>
    <message>
        <source>ファイルを開くプログラムが異常終了しました。</source>
        <translation>The program that opens the file ended abnormally.</translation>
    </message>
    <message>
        <source>ファイルが見つかりません</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>この種類のファイルを開くプログラムが登録されていません。</source>
        <translation>No program is registered to open this kind of file.</translation>
    </message>
</context>
<context>
    <name>FileSearch</name>
    <message>
        <source>テーブル %1 が見つかりません。</source>
        <translation>Table %1 not found.</translation>
    </message>
</context>
<context>
    <name>FolderAnalysis</name>
    <message>
        <source>テーブル名 &quot;%1&quot; は使えません。</source>
        <translation>The table name &quot;%1&quot; cannot be used.</translation>
    </message>
    <message>
        <source> 登録終了：... Errusped Time(sec) = </source>
        <translation> Registration finished: ... Elapsed time (sec) = </translation>
    </message>
    <message>
        <source> 登録中断：... </source>
        <translation> Registration stopped: ... </translation>
    </message>
    <message>
        <source> フォルダー検出中 Step1/3 .....(Pathの検出) </source>
        <translation> Finding folders Step1/3 .....(reading paths) </translation>
    </message>
    <message>
        <source> フォルダー検出中 Step2/3 .....(Pathの分析) </source>
        <translation> Finding folders Step2/3 .....(analysing paths) </translation>
    </message>
    <message>
        <source> フォルダー登録 Step3/3 .....(Pathの分析)</source>
        <translation> Registering folders Step3/3 .....(analysing paths)</translation>
    </message>
    <message>
        <source>フォルダー名の抽出が中止されました</source>
        <translation>Reading the folder names was stopped</translation>
    </message>
    <message>
        <source>フォルダーの登録がキャンセルされました</source>
        <translation>Registering the folders was cancelled</translation>
    </message>
    <message>
        <source>分析するレコードがありません。</source>
        <translation>There are no records to analyse.</translation>
    </message>
</context>
<context>
    <name>FolderFileModel</name>
    <message>
        <source>テーブル名 &quot;%1&quot; は使えません。</source>
        <translation>The table name &quot;%1&quot; cannot be used.</translation>
    </message>
</context>
<context>
    <name>InstanceLock</name>
    <message>
        <source>読めないロックファイル</source>
        <translation>unreadable lock file</translation>
    </message>
    <message>
        <source>空のロックファイル</source>
        <translation>empty lock file</translation>
    </message>
    <message>
        <source>別のコンピューター（%1）のロックファイル</source>
        <translation>lock file of another computer (%1)</translation>
    </message>
    <message>
        <source>前回のロックを引き継ぎました（%1）</source>
        <translation>Took over the previous lock (%1)</translation>
    </message>
    <message>
        <source>終了したプロセスのロックファイル</source>
        <translation>lock file of a process that has ended</translation>
    </message>
    <message>
        <source>。持ち主が動いていることを確かめられませんでした</source>
        <translation>; could not make sure its owner is running</translation>
    </message>
    <message>
        <source>Tobrel は既にこのカタログで動いています:
%1
二つ目は起動できません。</source>
        <translation>Tobrel is already running with this catalogue:
%1
A second one cannot start.</translation>
    </message>
</context>
<context>
    <name>ModelDetection</name>
    <message>
        <source> モデル検出中 ..... </source>
        <translation> Finding models ..... </translation>
    </message>
    <message>
        <source> フォルダー検出中 </source>
        <translation> Finding folders </translation>
    </message>
    <message>
        <source> フォルダー検出終了 </source>
        <translation> Finding folders finished </translation>
    </message>
    <message>
        <source>モデルの抽出が中止されました</source>
        <translation>Finding models was stopped</translation>
    </message>
    <message>
        <source>Model登録終了</source>
        <translation>Model registration finished</translation>
    </message>
    <message>
        <source> Model登録終了 </source>
        <translation> Model registration finished </translation>
    </message>
    <message>
        <source>Model登録がキャンセルされました</source>
        <translation>Model registration was cancelled</translation>
    </message>
    <message>
        <source> Model登録中断 </source>
        <translation> Model registration stopped </translation>
    </message>
</context>
<context>
    <name>PgConnection</name>
    <message>
        <source>カタログのサーバー %1 にログインできません。利用者名とパスワード（~/.pgpass または PGPASSWORD）を確かめてください。</source>
        <translation>Cannot log in to the catalogue&apos;s server %1. Check the user name and the password (~/.pgpass or PGPASSWORD).</translation>
    </message>
    <message>
        <source>カタログのサーバー %1 に接続できません。アドレスとネットワーク、サーバーが動いているかを確かめてください。</source>
        <translation>Cannot connect to the catalogue&apos;s server %1. Check the address, the network and whether the server is running.</translation>
    </message>
</context>
<context>
    <name>Registration</name>
    <message>
        <source>登録中....</source>
        <translation>Registering....</translation>
    </message>
    <message>
        <source> 登録中断：... Errusped Time(sec) = </source>
        <translation> Registration stopped: ... Elapsed time (sec) = </translation>
    </message>
    <message>
        <source>HDDの登録がキャンセルされました</source>
        <translation>The HDD registration was cancelled</translation>
    </message>
    <message>
        <source>登録中にエラーが発生しました。
%1
登録できたファイル: %2</source>
        <translation>An error occurred while registering.
%1
Files registered: %2</translation>
    </message>
    <message>
        <source> 登録終了：... Errusped Time(sec) = </source>
        <translation> Registration finished: ... Elapsed time (sec) = </translation>
    </message>
    <message>
        <source>登録終了。</source>
        <translation>Registration finished.</translation>
    </message>
    <message>
        <source>追加登録終了。</source>
        <translation>Additional registration finished.</translation>
    </message>
</context>
<context>
    <name>RowMenu</name>
    <message>
        <source>行のメニュー</source>
        <translation>Row menu</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>フォルダーを開く</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>パスをコピー</source>
        <translation>Copy path</translation>
    </message>
    <message>
        <source>ファイル名をコピー</source>
        <translation>Copy file name</translation>
    </message>
    <message>
        <source>モデル名をコピー</source>
        <translation>Copy model name</translation>
    </message>
    <message>
        <source>表示中の行をCSVに書き出す...</source>
        <translation>Export the shown rows to CSV...</translation>
    </message>
</context>
<context>
    <name>ScanRun</name>
    <message>
        <source> 検出中..... </source>
        <translation> Scanning..... </translation>
    </message>
    <message>
        <source>Error while processing!</source>
        <translation>Error while processing!</translation>
    </message>
    <message>
        <source>読めなかったフォルダー: </source>
        <translation>Unreadable folders: </translation>
    </message>
    <message>
        <source>自動Scanがキャンセルされました</source>
        <translation>The automatic scan was cancelled</translation>
    </message>
    <message>
        <source>自動Scanが終了しました</source>
        <translation>The automatic scan finished</translation>
    </message>
</context>
<context>
    <name>SearchIndex</name>
    <message>
        <source>テーブル名 &quot;%1&quot; は使えません。</source>
        <translation>The table name &quot;%1&quot; cannot be used.</translation>
    </message>
    <message>
        <source>テーブル %1 が見つかりません。</source>
        <translation>Table %1 not found.</translation>
    </message>
</context>
<context>
    <name>SqlStatement</name>
    <message>
        <source>データベースに接続されていません。</source>
        <translation>Not connected to the database.</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>Operation</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>Dockingフォームの表示</source>
        <translation>Show docking windows</translation>
    </message>
    <message>
        <source>自動登録表示</source>
        <translation>Show Auto Registration</translation>
    </message>
    <message>
        <source>検索表示</source>
        <translation>Show Search</translation>
    </message>
    <message>
        <source>テーブル切り替え表示</source>
        <translation>Show Switch Table</translation>
    </message>
    <message>
        <source>テーブル削除表示</source>
        <translation>Show Delete Table</translation>
    </message>
    <message>
        <source>フォルダー分析表示</source>
        <translation>Show Folder Analysis</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>検出経過</source>
        <translation>Scan progress</translation>
    </message>
    <message>
        <source>はい</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>いいえ</source>
        <translation>No</translation>
    </message>
    <message>
        <source>他の処理を実行中です。終わってから操作してください。</source>
        <translation>Another operation is running. Please wait until it ends.</translation>
    </message>
    <message>
        <source>カタログの解放待ち…</source>
        <translation>Waiting for the catalogue…</translation>
    </message>
    <message>
        <source>状態</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>進行状況</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>補足</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>登録したレコードは書き込まれていますが、ディスクの一覧を今は読み直せませんでした。一覧は読めるようになりしだい更新します。</source>
        <translation>The registered records are written, but the disk list could not be read again now. The list is updated as soon as it can be read.</translation>
    </message>
    <message>
        <source>テーブル %1 が見つかりません。</source>
        <translation>Table %1 not found.</translation>
    </message>
    <message>
        <source>カタログ: </source>
        <translation>Catalogue: </translation>
    </message>
    <message>
        <source>%1 を開けません: %2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source> カタログを最適化しています..... </source>
        <translation> Optimising the catalogue..... </translation>
    </message>
    <message>
        <source>カタログのコンパクト化に失敗しました。カタログは元のまま残っています。
%1</source>
        <translation>Compacting the catalogue failed. The catalogue is left as it was.
%1</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>CSVに書き出す</source>
        <translation>Export to CSV</translation>
    </message>
    <message>
        <source>CSVファイル (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>カタログの場所...</source>
        <translation>Catalogue Location...</translation>
    </message>
    <message>
        <source>一覧を更新</source>
        <translation>Refresh Lists</translation>
    </message>
    <message>
        <source>このコンピューターのカタログ（%1）を開きますか？</source>
        <translation>Open the catalogue on this computer (%1)?</translation>
    </message>
    <message>
        <source>ローカルのカタログを開く</source>
        <translation>Open the Local Catalogue</translation>
    </message>
    <message>
        <source>カタログの場所を保存しました。次回の起動から使われます。</source>
        <translation>The catalogue location is saved. It is used from the next start.</translation>
    </message>
</context>
<context>
    <name>TSearchFrm</name>
    <message>
        <source>検索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>検索キーワード:</source>
        <translation>Search keyword:</translation>
    </message>
    <message>
        <source>HDD Name:</source>
        <translation>HDD Name:</translation>
    </message>
    <message>
        <source>HDD Name: 検索するHDD</source>
        <translation>HDD Name: the HDD to search</translation>
    </message>
    <message>
        <source>対象HDD</source>
        <translation>Selected HDD</translation>
    </message>
    <message>
        <source>全HDD</source>
        <translation>All HDDs</translation>
    </message>
    <message>
        <source>クリア</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>検索中....</source>
        <translation>Searching....</translation>
    </message>
    <message>
        <source> 検索終了：... Errusped Time(sec) = </source>
        <translation> Search finished: ... Elapsed time (sec) = </translation>
    </message>
    <message>
        <source>検索終了</source>
        <translation>Search finished</translation>
    </message>
    <message>
        <source>HDDを選択してください。</source>
        <translation>Please select an HDD.</translation>
    </message>
</context>
<context>
    <name>TSetupHDDfrm</name>
    <message>
        <source>自動登録</source>
        <translation>Auto Registration</translation>
    </message>
    <message>
        <source>HDDの名前</source>
        <translation>HDD name</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Drive</translation>
    </message>
    <message>
        <source>Driveモードで走査するドライブ（マウントされたボリューム）</source>
        <translation>The drive scanned in Drive mode (a mounted volume)</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Folder list</source>
        <translation>Folder list</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>追加登録</source>
        <translation>Add to existing</translation>
    </message>
    <message>
        <source>START</source>
        <translation>START</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>登録</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>HDDの名前を入力してください。</source>
        <translation>Please enter the HDD&apos;s name.</translation>
    </message>
</context>
<context>
    <name>TSplash</name>
    <message>
        <source>データベースファイル読み込み中...</source>
        <translation>Reading the database file...</translation>
    </message>
</context>
<context>
    <name>TUpdateWizard</name>
    <message>
        <source>Tobrel Update</source>
        <translation>Tobrel Update</translation>
    </message>
    <message>
        <source>&lt; 戻る</source>
        <translation>&lt; Back</translation>
    </message>
    <message>
        <source>次へ &gt;</source>
        <translation>Next &gt;</translation>
    </message>
    <message>
        <source>完了</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Tobrel の更新</source>
        <translation>Updating Tobrel</translation>
    </message>
    <message>
        <source>新しいバージョンがあるかどうかを確認します。
更新情報: %1

「次へ」で確認を始めます。</source>
        <translation>Checks whether a new version is available.
Update information: %1

Press &quot;Next&quot; to start the check.</translation>
    </message>
    <message>
        <source>確認の結果</source>
        <translation>Result of the check</translation>
    </message>
    <message>
        <source>

このプログラムは更新を取得しません。新しいバージョンを入手して入れ替えてください。</source>
        <translation>

This program does not download updates. Get the new version and replace this one.</translation>
    </message>
    <message>
        <source>

(WUPDATE.LOG に書き込めません)</source>
        <translation>

(cannot write to WUPDATE.LOG)</translation>
    </message>
</context>
<context>
    <name>TableCreator</name>
    <message>
        <source>HDDの表</source>
        <translation>HDD table</translation>
    </message>
    <message>
        <source>フォルダー分析の表</source>
        <translation>folder analysis table</translation>
    </message>
    <message>
        <source>機種の表</source>
        <translation>model table</translation>
    </message>
    <message>
        <source>全HDD検索の結果の表</source>
        <translation>all-HDD search result table</translation>
    </message>
    <message>
        <source>
「%1」は%2です。大文字・小文字だけが違う名前は同じ名前と見なされるため、「%3」を作るとその表が消えてしまいます。作成をやめました。</source>
        <translation>
&quot;%1&quot; is a %2. Names that differ only in letter case count as the same name, so creating &quot;%3&quot; would delete that table. Nothing was created.</translation>
    </message>
    <message>
        <source>表の作成に失敗しました．</source>
        <translation>Could not create the table.</translation>
    </message>
    <message>
        <source>
「%1」は今、別の場所（他のパソコンなど）で登録されているところです。作成をやめました。</source>
        <translation>
&quot;%1&quot; is being registered elsewhere (on another computer, say) right now. The table was not made.</translation>
    </message>
    <message>
        <source>
「%1」は、この登録の準備中に別の場所（他のパソコンなど）から登録されました。その記録を残すため、作成をやめました。</source>
        <translation>
&quot;%1&quot; was registered elsewhere (on another computer, say) while this registration was being prepared. The table was not made, so that those records stay.</translation>
    </message>
</context>
<context>
    <name>TableDataset</name>
    <message>
        <source>データベースに接続されていません。</source>
        <translation>Not connected to the database.</translation>
    </message>
    <message>
        <source>テーブル名 &quot;%1&quot; は使えません。</source>
        <translation>The table name &quot;%1&quot; cannot be used.</translation>
    </message>
    <message>
        <source>テーブル %1 が見つかりません。</source>
        <translation>Table %1 not found.</translation>
    </message>
    <message>
        <source>列 %1 がテーブル %2 にありません。</source>
        <translation>Column %1 is not in table %2.</translation>
    </message>
    <message>
        <source>フィールド %1 が見つかりません。</source>
        <translation>Field %1 not found.</translation>
    </message>
    <message>
        <source>テーブルが開いていません。</source>
        <translation>The table is not open.</translation>
    </message>
</context>
<context>
    <name>TableModel</name>
    <message>
        <source>降順に並べ替え中</source>
        <translation>Sorting in descending order</translation>
    </message>
    <message>
        <source>昇順に並べ替え中</source>
        <translation>Sorting in ascending order</translation>
    </message>
</context>
<context>
    <name>TerminalHost</name>
    <message>
        <source> → はい（--yes）</source>
        <translation> → yes (--yes)</translation>
    </message>
    <message>
        <source>
確かめられないので「いいえ」としました。進めるには --yes を付けてください。</source>
        <translation>
Could not ask, so the answer is &quot;no&quot;. Add --yes to go ahead.</translation>
    </message>
</context>
<context>
    <name>TformHDD</name>
    <message>
        <source>HDD Name:</source>
        <translation>HDD Name:</translation>
    </message>
    <message>
        <source>ID:</source>
        <translation>ID:</translation>
    </message>
    <message>
        <source>Drive Name:</source>
        <translation>Drive Name:</translation>
    </message>
    <message>
        <source>File Size:</source>
        <translation>File Size:</translation>
    </message>
    <message>
        <source>File Type:</source>
        <translation>File Type:</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Path:</translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation>File Name:</translation>
    </message>
    <message>
        <source>レコード数:</source>
        <translation>Records:</translation>
    </message>
    <message>
        <source>実際に接続しているドライブ</source>
        <translation>Connected drive</translation>
    </message>
    <message>
        <source>実際に接続しているドライブ:</source>
        <translation>Connected drive:</translation>
    </message>
    <message>
        <source>レコード一覧</source>
        <translation>Record list</translation>
    </message>
    <message>
        <source>該当するファイルはありません。</source>
        <translation>No matching files.</translation>
    </message>
    <message>
        <source>レコード数: </source>
        <translation>Records: </translation>
    </message>
    <message>
        <source>ファイルサイズ</source>
        <translation>File size</translation>
    </message>
</context>
<context>
    <name>TformTableChange</name>
    <message>
        <source>テーブルの切り替え</source>
        <translation>Switch Table</translation>
    </message>
    <message>
        <source>HDD Name:</source>
        <translation>HDD Name:</translation>
    </message>
    <message>
        <source>HDD Name: 表示するHDD</source>
        <translation>HDD Name: the HDD to show</translation>
    </message>
</context>
<context>
    <name>TfrmDeletetable</name>
    <message>
        <source>テーブルの削除</source>
        <translation>Delete Table</translation>
    </message>
    <message>
        <source>HDD Name:</source>
        <translation>HDD Name:</translation>
    </message>
    <message>
        <source>HDD Name: 削除するHDD</source>
        <translation>HDD Name: the HDD to delete</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>TfrmDispAnal</name>
    <message>
        <source>フォルダー分析結果</source>
        <translation>Folder Analysis Result</translation>
    </message>
    <message>
        <source>フォルダー表</source>
        <translation>Folder table</translation>
    </message>
    <message>
        <source>フォルダー</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>Files</translation>
    </message>
</context>
<context>
    <name>TfrmDispQXModel</name>
    <message>
        <source>QX&#x3000;Models</source>
        <translation>QX Models</translation>
    </message>
    <message>
        <source>モデル一覧</source>
        <translation>Model list</translation>
    </message>
</context>
<context>
    <name>TfrmFolderAnal</name>
    <message>
        <source>フォルダー分析</source>
        <translation>Folder Analysis</translation>
    </message>
    <message>
        <source>フォルダ-の分析</source>
        <translation>Analyse folders</translation>
    </message>
    <message>
        <source>HDD Name:</source>
        <translation>HDD Name:</translation>
    </message>
    <message>
        <source>分析するディスク</source>
        <translation>The disk to analyse</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>機種検索</source>
        <translation>Model search</translation>
    </message>
    <message>
        <source>QXシリーズ機種検索</source>
        <translation>Find QX series models</translation>
    </message>
    <message>
        <source>機種の候補</source>
        <translation>Model candidates</translation>
    </message>
    <message>
        <source>ピックアップした件数:</source>
        <translation>Picked up:</translation>
    </message>
    <message>
        <source>(チェックした機種を削除)</source>
        <translation>(deletes the checked models)</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>機種登録</source>
        <translation>Register models</translation>
    </message>
    <message>
        <source>登録結果が見つかりません。</source>
        <translation>No registration result found.</translation>
    </message>
    <message>
        <source>ディスクを選択してください。</source>
        <translation>Please select a disk.</translation>
    </message>
</context>
<context>
    <name>TfrmProject</name>
    <message>
        <source>ファイルの設定</source>
        <translation>File Settings</translation>
    </message>
    <message>
        <source>フォルダを選択してください</source>
        <translation>Select a folder</translation>
    </message>
    <message>
        <source>ドライブ</source>
        <translation>Drive</translation>
    </message>
    <message>
        <source>フォルダを探すドライブ</source>
        <translation>The drive to look for folders on</translation>
    </message>
    <message>
        <source>フォルダ</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>ファイルの種類：</source>
        <translation>File type:</translation>
    </message>
    <message>
        <source>一覧に出すファイルの種類</source>
        <translation>The file types to list</translation>
    </message>
    <message>
        <source>ファイルを選択してください</source>
        <translation>Select files</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>全選択</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>全解除</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Transaction</name>
    <message>
        <source>トランザクションは既に終わっています。</source>
        <translation>The transaction has already ended.</translation>
    </message>
    <message>
        <source>書き込みはデータベースによって取り消されました。</source>
        <translation>The database rolled back the write.</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>Version がありません</source>
        <translation>Version is missing</translation>
    </message>
    <message>
        <source>Version &quot;%1&quot; は不正です</source>
        <translation>Version &quot;%1&quot; is not valid</translation>
    </message>
    <message>
        <source>%1 は読めない場所です</source>
        <translation>%1 is not a place that can be read</translation>
    </message>
    <message>
        <source>%1 を読めません</source>
        <translation>Cannot read %1</translation>
    </message>
    <message>
        <source>更新情報がありません。(Ver.%1)</source>
        <translation>No update information. (Ver.%1)</translation>
    </message>
    <message>
        <source>最新のバージョンです。(Ver.%1)</source>
        <translation>This is the latest version. (Ver.%1)</translation>
    </message>
    <message>
        <source>新しいバージョン %1 があります。(現在 Ver.%2)</source>
        <translation>A new version %1 is available. (current Ver.%2)</translation>
    </message>
    <message>
        <source>更新情報を読み込めません: %1</source>
        <translation>Cannot read the update information: %1</translation>
    </message>
</context>
<context>
    <name>mbd</name>
    <message>
        <source>%1 のログをカタログに書き戻せません。</source>
        <translation>Cannot write the log of %1 back into the catalogue.</translation>
    </message>
    <message>
        <source>%1 は既に存在します。</source>
        <translation>%1 already exists.</translation>
    </message>
    <message>
        <source>%1 を削除できません: %2</source>
        <translation>Cannot delete %1: %2</translation>
    </message>
    <message>
        <source>%1 を置き換えられません: %2</source>
        <translation>Cannot replace %1: %2</translation>
    </message>
</context>
</TS>
